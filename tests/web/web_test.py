#!/usr/bin/python3
"""The web page in Debian's Chromium (headless, through chromedriver), served by a static server
on 127.0.0.1 that the tests start and stop. Compared with the native program's headless runs of
the same disk and script: the frames pixel for pixel, the converter's bytes byte for byte.

Usage: web_test.py DISKMAG_BINARY PAGE PUBLISH_SCRIPT [unittest options]"""
import base64
import functools
import hashlib
import http.server
import io
import json
import math
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zipfile
import zlib

from selenium import webdriver
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

DISKMAG, PAGE, PUBLISH = (os.path.abspath(p) for p in sys.argv[1:4])
WAIT_S = 60


def read_png(path):
    """(width, height, RGBA bytes) of a palette PNG of 1, 2, 4 or 8 bits, or an 8-bit RGB or RGBA
    PNG."""
    data = pathlib.Path(path).read_bytes()
    at, chunks = 8, {}
    idat = b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
        at += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    channels = {3: 1, 2: 3, 6: 4}[colour]
    assert depth == 8 or colour == 3, "sub-byte depths in palette PNGs only"
    raw = zlib.decompress(idat)
    stride = (width * channels * depth + 7) // 8
    step = max(1, channels * depth // 8)  # the filters' byte distance
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b, c = previous[x], previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        if depth < 8:
            per_byte, mask = 8 // depth, (1 << depth) - 1
            rows.append(bytes((line[i // per_byte] >> (8 - depth * (i % per_byte + 1))) & mask for i in range(width)))
        else:
            rows.append(bytes(line))
        previous = line
    pixels = b"".join(rows)
    if colour == 3:
        palette = chunks[b"PLTE"]
        table = [palette[i * 3:i * 3 + 3] + b"\xff" for i in range(len(palette) // 3)]
        return width, height, b"".join(table[i] for i in pixels)
    if colour == 2:
        return width, height, b"".join(pixels[i:i + 3] + b"\xff" for i in range(0, len(pixels), 3))
    return width, height, pixels


def native_run(work, name, script, disk=None, wav=False, options=()):
    """Runs the native program headless on `script` (no time after it); its shots by name as
    (width, height, RGBA) and the WAV's samples."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    script_path = os.path.join(folder, "script.txt")
    with open(script_path, "w", encoding="utf-8") as f:
        f.write(script)
    command = [DISKMAG, "--headless", "--script", script_path, "--shot-dir", folder, "--time-limit", "0",
               *options]
    if wav:
        command += ["--wav", os.path.join(folder, "out.wav")]
    subprocess.run(command + ([disk] if disk else []), check=False, capture_output=True, timeout=120)
    shots = {n: read_png(os.path.join(folder, n)) for n in sorted(os.listdir(folder)) if n.endswith(".png")}
    samples = pathlib.Path(folder, "out.wav").read_bytes()[44:] if wav else b""
    return shots, samples


def digest(rgba):
    return hashlib.sha256(rgba).hexdigest()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class WebPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="diskmag-web-test-")
        site = os.path.join(cls.work, "site")
        os.makedirs(site)
        shutil.copyfile(PAGE, os.path.join(site, "index.html"))
        # A disk of our own beside the demo disk: the demo disk with its first heading renamed.
        cls.demo = os.path.join(cls.work, "demo")
        subprocess.run([DISKMAG, "demo-disk", cls.demo], check=True, capture_output=True)
        cls.own = os.path.join(cls.work, "own", "EIGENE")
        shutil.copytree(cls.demo, cls.own)
        menu_path = os.path.join(cls.own, "menu.dat")
        menu = pathlib.Path(menu_path).read_bytes()
        assert b"Zum Anfang" in menu
        pathlib.Path(menu_path).write_bytes(menu.replace(b"Zum Anfang", b"Los geht's", 1))
        cls.zip = os.path.join(site, "eigene.zip")
        with zipfile.ZipFile(cls.zip, "w", zipfile.ZIP_DEFLATED) as archive:
            for name in sorted(os.listdir(cls.own)):
                archive.write(os.path.join(cls.own, name), "EIGENE/" + name)
        cls.damaged = os.path.join(site, "kaputt.zip")
        data = pathlib.Path(cls.zip).read_bytes()
        pathlib.Path(cls.damaged).write_bytes(data[: len(data) // 2])
        cls.two_disks = os.path.join(site, "zwei.zip")
        with zipfile.ZipFile(cls.two_disks, "w") as archive:
            for folder in ("EINS", "ZWEI"):
                archive.write(os.path.join(cls.own, "menu.dat"), folder + "/MENU.DAT")
        # Names without the UTF-8 flag: one in UTF-8 as Info-ZIP on Unix stores it, one in code page
        # 437 as a DOS archiver does; both are "ÄRGER…".
        packed = io.BytesIO()
        with zipfile.ZipFile(packed, "w") as archive:
            archive.writestr("XXRGER/MENU.DAT", b"x")
            archive.writestr("YRGER2/MENU.DAT", b"x")
        cls.old_names = os.path.join(site, "namen.zip")
        pathlib.Path(cls.old_names).write_bytes(
            packed.getvalue().replace(b"XXRGER", b"\xc3\x84RGER").replace(b"YRGER2", b"\x8eRGER2"))
        subprocess.run([sys.executable, PUBLISH, PAGE, cls.own, os.path.join(site, "published")],
                       check=True, capture_output=True)

        handler = functools.partial(QuietHandler, directory=site)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = f"http://127.0.0.1:{cls.server.server_address[1]}/"

        options = webdriver.ChromeOptions()
        for argument in ("--headless=new", "--no-sandbox", "--autoplay-policy=no-user-gesture-required",
                         "--window-size=1100,1000", f"--user-data-dir={cls.work}/profile"):
            options.add_argument(argument)
        cls.driver = webdriver.Chrome(options=options)
        cls.driver.set_script_timeout(WAIT_S)
        cls.menu_script = "wait 2s\nshot menu.png\n"
        cls.native_menu = native_run(cls.work, "native-menu", cls.menu_script)[0]["menu.png"]

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.work, ignore_errors=True)

    # --- helpers ---

    def open_test_page(self, path="index.html", query=""):
        self.driver.get(self.base + path + "?test" + query)
        self.wait_for("return !!window.diskmagTest")

    def wait_for(self, condition, timeout=WAIT_S):
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = self.driver.execute_script(condition)
            if value:
                return value
            time.sleep(0.05)
        self.fail(f"timed out waiting for: {condition}")

    def run_script(self, script):
        error = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "diskmagTest.run(arguments[0]).then(() => done(''), (e) => done(String(e)));", script)
        self.assertEqual(error, "")

    def frame_digest(self, expression="diskmagTest.frame()"):
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            f"const f = {expression};"
            "crypto.subtle.digest('SHA-256', f.rgba).then((d) => done([f.width, f.height,"
            " Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, '0')).join('')]));")

    def assert_frame_equals(self, native, expression="diskmagTest.frame()"):
        width, height, rgba = native
        self.assertEqual(self.frame_digest(expression), [width, height, digest(rgba)])

    def choose_file(self, input_id, path):
        self.driver.find_element(By.ID, "choose").click()
        self.driver.find_element(By.ID, input_id).send_keys(path)

    def canvas_pixels(self, x, y, w, h):
        return self.driver.execute_script(
            "return Array.from(document.getElementById('screen').getContext('2d')"
            ".getImageData(arguments[0], arguments[1], arguments[2], arguments[3]).data);", x, y, w, h)

    # --- test mode: the same screens and sound as the native program ---

    def test_frame_after_two_seconds_equals_native_screenshot(self):
        self.open_test_page()
        self.run_script("wait 2s")
        self.assertAlmostEqual(self.driver.execute_script("return diskmagTest.machineMs()"), 2000, delta=1)
        self.assert_frame_equals(self.native_menu)

    def test_both_paces_give_the_native_screens_while_the_menu_is_drawn(self):
        script = "wait 5ms\nshot a.png\nwait 15ms\nshot b.png\nwait 30ms\nshot c.png\n"
        for pace in ("period", "fast"):
            with self.subTest(pace=pace):
                native = native_run(self.work, f"native-pace-{pace}", script, options=("--pace", pace))[0]
                self.open_test_page(query="" if pace == "period" else "&pace=fast")
                self.run_script(script)
                for name in native:
                    self.assert_frame_equals(native[name], f"diskmagTest.shots[{json.dumps(name)}]")

    def test_tour_gives_the_native_screens(self):
        tour = pathlib.Path(__file__).parents[2].joinpath("disk", "tour.txt").read_text(encoding="utf-8")
        native = native_run(self.work, "native-tour", tour)[0]
        self.assertGreater(len(native), 10)
        self.open_test_page()
        self.run_script(tour)
        names = self.driver.execute_script("return Object.keys(diskmagTest.shots).sort()")
        self.assertEqual(names, sorted(native))
        self.assertIn("ended (exit code 0)", self.driver.find_element(By.ID, "message").text)
        refusal = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "diskmagTest.run('wait 1s').then(() => done('settled'), (e) => done(String(e)));")
        self.assertIn("the program has ended", refusal)
        for name in names:
            with self.subTest(shot=name):
                self.assert_frame_equals(native[name], f"diskmagTest.shots[{json.dumps(name)}]")

    def test_first_ten_seconds_of_music_equal_native_wav(self):
        script = "wait 1s\nclick left 598 192\nwait 11s\n"
        native = native_run(self.work, "native-music", script, wav=True)[1]
        self.open_test_page()
        self.run_script(script)
        web = base64.b64decode(self.driver.execute_script(
            "const b = diskmagTest.converterBytes(); let s = '';"
            "for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));"
            "return btoa(s);"))
        start = int(1.05 * 8008)
        span = slice(0, start + 10 * 8008)
        self.assertGreaterEqual(len(web), span.stop)
        self.assertEqual(web[span], native[span])
        self.assertGreater(len(set(web[start:span.stop])), 16, "music 1 is playing")

    def test_sound_output_answers_as_the_windows_card_model(self):
        # The window's model: the converter's held steps (sin x / x) and a second-order
        # Butterworth low-pass with its corner at 3.8 kHz.
        def model_db(f):
            x = math.pi * f / 8008
            return 20 * math.log10(math.sin(x) / x) - 10 * math.log10(1 + (f / 3800) ** 4)

        frequencies = [250, 500, 1000, 1500, 2000, 2500, 3000]
        self.open_test_page()
        gains = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "diskmagPage.cardOutputResponse(arguments[0]).then(done);", frequencies)
        for f, gain in zip(frequencies, gains):
            with self.subTest(hz=f):
                self.assertAlmostEqual(gain, model_db(f), delta=1.0)

    # --- disks from the page ---

    def test_zip_and_folder_show_their_menu(self):
        native = native_run(self.work, "native-own", self.menu_script, disk=self.own)[0]["menu.png"]
        self.assertNotEqual(digest(native[2]), digest(self.native_menu[2]))
        for input_id, path, name in (("zip-input", self.zip, "eigene.zip"), ("folder-input", self.own, "EIGENE")):
            with self.subTest(input=input_id):
                self.open_test_page()
                self.choose_file(input_id, path)
                self.wait_for(f"return document.getElementById('disk-name').textContent === {json.dumps(name)}")
                self.run_script("wait 2s")
                self.assert_frame_equals(native)

    def test_refused_zips_give_a_message_and_the_page_goes_on(self):
        for path, message in ((self.damaged, "kaputt.zip is not a disk: it cannot be read as a zip"),
                              (self.two_disks, "zwei.zip is not a disk: it holds several disks (EINS/, ZWEI/)"),
                              (self.old_names, "namen.zip is not a disk: it holds several disks (ÄRGER/, ÄRGER2/)")):
            with self.subTest(zip=os.path.basename(path)):
                self.open_test_page()
                self.choose_file("zip-input", path)
                shown = self.wait_for("return document.getElementById('message').textContent.includes('not a disk')"
                                      " && document.getElementById('message').textContent")
                self.assertIn(message, shown)
                self.run_script("wait 2s")
                self.assert_frame_equals(self.native_menu)

    def test_published_folder_shows_its_disk(self):
        native = native_run(self.work, "native-published", self.menu_script, disk=self.own)[0]["menu.png"]
        self.open_test_page("published/index.html")
        self.wait_for("return document.getElementById('disk-name').textContent === 'EIGENE'")
        self.run_script("wait 2s")
        self.assert_frame_equals(native)

    # --- normal mode: the real clock, a real click ---

    def test_canvas_shows_menu_with_pointer_and_clicks_play_music_and_open_an_entry(self):
        self.driver.get(self.base + "index.html")
        canvas = self.driver.find_element(By.ID, "screen")
        self.wait_for("return diskmagPage.pictureRect().w > 0")
        time.sleep(1.5)
        r = self.driver.execute_script("return diskmagPage.pictureRect()")
        self.assertAlmostEqual(r["w"] / r["h"], 4 / 3, delta=0.01)
        ratio = self.driver.execute_script("return document.getElementById('screen').width") / canvas.size["width"]

        def to_page(frame_x, frame_y):  # a frame pixel of the 640×480 menu as an offset from the centre
            x = (r["x"] + (frame_x + 0.5) * r["w"] / 640) / ratio
            y = (r["y"] + (frame_y + 0.5) * r["h"] / 480) / ratio
            return int(x - canvas.size["width"] / 2), int(y - canvas.size["height"] / 2)

        def around(frame_x, frame_y):
            x = int(r["x"] + frame_x * r["w"] / 640)
            y = int(r["y"] + frame_y * r["h"] / 480)
            return self.canvas_pixels(x, y, 12, 12)

        spot = (100, 300)
        ActionChains(self.driver).move_to_element_with_offset(canvas, *to_page(*spot)).perform()
        time.sleep(0.5)
        with_pointer = around(*spot)
        ActionChains(self.driver).move_to_element_with_offset(canvas, *to_page(500, 120)).perform()
        time.sleep(0.5)
        self.assertNotEqual(with_pointer, around(*spot), "the pointer is drawn where the mouse is")
        # The music button 1: its samples reach Web Audio (counted on their way).
        self.driver.execute_script(
            "window.samplesPlayed = 0; const play = diskmagPage.playSamples;"
            "diskmagPage.playSamples = (start, samples) => { samplesPlayed += samples.length; play(start, samples); };")
        ActionChains(self.driver).move_to_element_with_offset(canvas, *to_page(598, 192)).click().perform()
        time.sleep(2)
        self.assertGreater(self.driver.execute_script("return samplesPlayed"), 8008)

        # A hidden tab pauses the program: the stream goes on after it where it stopped.
        self.driver.execute_script(
            "window.streamLog = []; window.wasHidden = false; const play = diskmagPage.playSamples;"
            "document.addEventListener('visibilitychange', () => { wasHidden ||= document.hidden; });"
            "diskmagPage.playSamples = (start, samples) => { streamLog.push([document.hidden, start + samples.length]);"
            " play(start, samples); };")
        page = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")
        time.sleep(2)
        self.driver.close()
        self.driver.switch_to.window(page)
        time.sleep(0.5)
        log = self.driver.execute_script("return streamLog")
        self.assertTrue(self.driver.execute_script("return wasHidden"))
        ends = [end for _, end in log]
        jumps = [b - a for a, b in zip(ends, ends[1:])]
        self.assertLess(max(jumps), 8008 // 2, "no second of the music was skipped while hidden")
        self.assertLess(sum(1 for hidden, _ in log if hidden), 5, "the music stopped while hidden")
        self.assertGreater(len(log), 5, "and went on after")

        logo = around(300, 60)  # the menu's title picture, which an opened article covers
        ActionChains(self.driver).move_to_element_with_offset(canvas, *to_page(320, 238)).click().perform()
        deadline = time.time() + 10
        while time.time() < deadline and around(300, 60) == logo:
            time.sleep(0.1)
        self.assertNotEqual(around(300, 60), logo, "the click on Vorwort opened the article")
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        deadline = time.time() + 10
        while time.time() < deadline and around(300, 60) != logo:
            time.sleep(0.1)
        self.assertEqual(around(300, 60), logo, "Esc on the keyboard led back to the menu")

        # The page's own keys: key help, volume, pause.
        note = lambda: self.driver.find_element(By.ID, "note").text
        ActionChains(self.driver).send_keys(Keys.F1).perform()
        self.assertTrue(self.driver.execute_script("return document.getElementById('key-help').open"))
        self.assertIn("F8", self.driver.find_element(By.ID, "host-keys").get_attribute("textContent"))
        ActionChains(self.driver).send_keys(Keys.F9).perform()
        self.assertEqual(note(), "Volume 90 %")
        ActionChains(self.driver).send_keys(Keys.PAUSE).perform()
        self.assertTrue(note().startswith("Paused"))
        ActionChains(self.driver).move_to_element_with_offset(canvas, *to_page(320, 238)).click().perform()
        time.sleep(1)
        self.assertEqual(around(300, 60), logo, "a click while paused waits")
        ActionChains(self.driver).send_keys(Keys.PAUSE).perform()
        deadline = time.time() + 10
        while time.time() < deadline and around(300, 60) == logo:
            time.sleep(0.1)
        self.assertNotEqual(around(300, 60), logo, "and takes effect when the page goes on")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
