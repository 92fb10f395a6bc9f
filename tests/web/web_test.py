#!/usr/bin/python3
"""The web page in Debian's Chromium (headless, through chromedriver), served by a static server
on 127.0.0.1 that the tests start and stop. Compared with the native program's headless runs of
the same disk and script: the frames pixel for pixel, the converter's bytes byte for byte.

Usage: web_test.py DISKMAG_BINARY PAGE PUBLISH_SCRIPT [unittest options]"""
import base64
import functools
import glob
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
SERVED_PAGE = os.path.join(os.path.dirname(PAGE), "served", "index.html")  # the same build's
WAIT_S = 60
HIDDEN_S = 2  # how long the normal-mode test hides its tab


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


class Unseekable:
    """A file that can only be written on, as a pipe: zipfile then writes each entry's sizes
    after its data."""

    def __init__(self, path):
        self.file = open(path, "wb")

    def write(self, data):
        return self.file.write(data)

    def flush(self):
        self.file.flush()


def own_zip(site, name, folder, compression, seekable):
    """A zip of `folder` under its own name, in the site."""
    path = os.path.join(site, name)
    target = path if seekable else Unseekable(path)
    with zipfile.ZipFile(target, "w", compression) as archive:
        for file in sorted(os.listdir(folder)):
            archive.write(os.path.join(folder, file), os.path.basename(folder) + "/" + file)
    if not seekable:
        target.file.close()
    return path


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
        shutil.copytree(os.path.dirname(SERVED_PAGE), os.path.join(site, "served"))
        # A disk of our own beside the demo disk: the demo disk with its first heading renamed.
        cls.demo = os.path.join(cls.work, "demo")
        subprocess.run([DISKMAG, "demo-disk", cls.demo], check=True, capture_output=True)
        cls.own = os.path.join(cls.work, "own", "EIGENE")
        shutil.copytree(cls.demo, cls.own)
        menu_path = os.path.join(cls.own, "menu.dat")
        menu = pathlib.Path(menu_path).read_bytes()
        assert b"Zum Anfang" in menu
        pathlib.Path(menu_path).write_bytes(menu.replace(b"Zum Anfang", b"Los geht's", 1))
        cls.zip = own_zip(site, "eigene.zip", cls.own, zipfile.ZIP_DEFLATED, True)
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
        # The own disk on a 1.44 MB floppy image made by mkfs.fat and filled by mcopy, alone (named
        # as a file the page cannot know by its name) and inside a zip.
        cls.image = os.path.join(site, "eigene.dat")
        subprocess.run(["mkfs.fat", "-C", "-n", "EIGENE", cls.image, "1440"], check=True, capture_output=True)
        subprocess.run(["mcopy", "-i", cls.image, *sorted(glob.glob(os.path.join(cls.own, "*"))), "::/"],
                       check=True, capture_output=True)
        cls.image_zip = os.path.join(site, "diskette.zip")
        with zipfile.ZipFile(cls.image_zip, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.write(cls.image, "DISK1.IMG")
        # The own disk in the zip forms other archivers write: stored; streamed, with each entry's
        # sizes after its data; with zip64 records (Info-ZIP's zip -fz); with bytes before the zip
        # (a self-extracting archive's program).
        cls.zip_forms = {"eigene.zip": cls.zip}
        for name, compression, seekable in (("gespeichert.zip", zipfile.ZIP_STORED, True),
                                            ("gestreamt.zip", zipfile.ZIP_DEFLATED, False),
                                            ("bzip2.zip", zipfile.ZIP_BZIP2, True)):
            cls.zip_forms[name] = own_zip(site, name, cls.own, compression, seekable)
        cls.zip_forms["zip64.zip"] = os.path.join(site, "zip64.zip")
        subprocess.run(["zip", "-q", "-r", "-fz", cls.zip_forms["zip64.zip"], "EIGENE"], cwd=os.path.dirname(cls.own),
                       check=True)
        for name, plain in (("vorspann.zip", cls.zip), ("vorspann64.zip", cls.zip_forms["zip64.zip"])):
            cls.zip_forms[name] = os.path.join(site, name)
            pathlib.Path(cls.zip_forms[name]).write_bytes(b"MZ" + bytes(4094) + pathlib.Path(plain).read_bytes())
        # Zips the page cannot read: an entry whose bytes differ from its checksum, a method it
        # does not unpack, an encrypted entry.
        cls.bzip2 = cls.zip_forms.pop("bzip2.zip")
        menu = pathlib.Path(cls.own, "menu.dat").read_bytes()
        cls.bad_checksum = os.path.join(site, "pruefsumme.zip")
        pathlib.Path(cls.bad_checksum).write_bytes(pathlib.Path(cls.zip_forms["gespeichert.zip"]).read_bytes().replace(
            menu, menu[:-1] + bytes([menu[-1] ^ 1])))
        # The first entry's deflated data starting with a block of the reserved type.
        cls.bad_deflate = os.path.join(site, "ungueltig.zip")
        data = bytearray(pathlib.Path(cls.zip).read_bytes())
        first = zipfile.ZipFile(cls.zip).infolist()[0]
        name_length, extra_length = struct.unpack("<HH", data[first.header_offset + 26:first.header_offset + 30])
        data[first.header_offset + 30 + name_length + extra_length] = 0xFF
        pathlib.Path(cls.bad_deflate).write_bytes(data)
        cls.encrypted = os.path.join(site, "verschluesselt.zip")
        subprocess.run(["zip", "-q", "-r", "-P", "geheim", cls.encrypted, "EIGENE"], cwd=os.path.dirname(cls.own),
                       check=True)
        # Names stored without the UTF-8 flag and with the Unicode path field beside them, which
        # names them.
        cls.unicode_paths = os.path.join(site, "unicode.zip")
        with zipfile.ZipFile(cls.unicode_paths, "w") as archive:
            for number in (1, 2):
                stored, meant = f"UBER{number}/MENU.DAT", f"ÜBER{number}/MENU.DAT".encode()
                entry = zipfile.ZipInfo(stored)
                entry.extra = struct.pack("<HHBI", 0x7075, 5 + len(meant), 1, zlib.crc32(stored.encode())) + meant
                archive.writestr(entry, b"x")
        cls.empty_menu = os.path.join(site, "leer.zip")
        with zipfile.ZipFile(cls.empty_menu, "w") as archive:
            archive.writestr("LEER/MENU.DAT", b"")
        cls.published = os.path.join(site, "published")
        subprocess.run([sys.executable, PUBLISH, SERVED_PAGE, cls.own, cls.published], check=True, capture_output=True)

        # A collection of three disks (a folder, a zip, a tar.xz) exported as one site; the second
        # disk's foreword starts with a word of its own, and its first picture lies in a folder
        # B that its menu names.
        source = os.path.join(cls.work, "sammlung-quelle")
        shutil.copytree(cls.demo, os.path.join(source, "a-demo"))
        cls.collection_disk = os.path.join(cls.work, "b-eigene")
        shutil.copytree(cls.own, cls.collection_disk)
        article_path = os.path.join(cls.collection_disk, "artikel.dat")
        article = pathlib.Path(article_path).read_bytes()
        pathlib.Path(article_path).write_bytes(article.replace(b"\r\nVORWORT\r\n", b"\r\nVORWORT\r\nBirkenrinde\r\n", 1))
        os.mkdir(os.path.join(cls.collection_disk, "B"))
        os.rename(os.path.join(cls.collection_disk, "FRAKTAL.PCX"), os.path.join(cls.collection_disk, "B", "FRAKTAL.PCX"))
        menu_path = os.path.join(cls.collection_disk, "menu.dat")
        menu = pathlib.Path(menu_path).read_bytes()
        assert b"pFRAKTAL.PCX " in menu
        pathlib.Path(menu_path).write_bytes(menu.replace(b"pFRAKTAL.PCX ", b"pB\\FRAKTAL   ", 1))
        with zipfile.ZipFile(os.path.join(source, "b-eigene.zip"), "w", zipfile.ZIP_DEFLATED) as archive:
            for folder, _, names in sorted(os.walk(cls.collection_disk)):
                for name in sorted(names):
                    path = os.path.join(folder, name)
                    archive.write(path, os.path.relpath(path, cls.collection_disk))
        subprocess.run(["tar", "-C", cls.demo, "-cJf", os.path.join(source, "c-demo.tar.xz"), "."], check=True)
        cls.collection = os.path.join(site, "sammlung")
        subprocess.run([DISKMAG, "export", source, cls.collection], check=True, capture_output=True)

        handler = functools.partial(QuietHandler, directory=site)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = f"http://127.0.0.1:{cls.server.server_address[1]}/"

        options = webdriver.ChromeOptions()
        for argument in ("--headless=new", "--no-sandbox", "--autoplay-policy=no-user-gesture-required",
                         "--window-size=1100,1000", f"--user-data-dir={cls.work}/profile"):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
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
        # The test interface comes before the page has chosen its disk (a published one or the
        # demo disk); scripts run once it has.
        self.wait_for("return !!window.diskmagTest && document.getElementById('disk-name').textContent !== ''")

    def wait_for(self, condition, *arguments, timeout=WAIT_S):
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = self.driver.execute_script(condition, *arguments)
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
        chosen = [("zip-input", path, name) for name, path in self.zip_forms.items()] + [("folder-input", self.own, "EIGENE")]
        for input_id, path, name in chosen:
            with self.subTest(input=input_id, disk=name):
                self.open_test_page()
                self.choose_file(input_id, path)
                self.wait_for(f"return document.getElementById('disk-name').textContent === {json.dumps(name)}")
                self.run_script("wait 2s")
                self.assert_frame_equals(native)

    def test_disk_chosen_while_another_is_read_ends_that_reading(self):
        # The reading of gross.zip is held before its second entry (its first is handed over) until
        # the own disk, chosen meanwhile, runs; then it goes on, finds its turn over and stops at
        # its first chunk: gross.zip never starts and leaves no message, and the own disk runs.
        shutil.copyfile(self.zip, os.path.join(self.work, "gross.zip"))
        native = native_run(self.work, "native-own-superseded", self.menu_script, disk=self.own)[0]["menu.png"]
        self.open_test_page()
        self.driver.execute_script(
            "window.disksShown = []; const name = document.getElementById('disk-name');"
            "new MutationObserver(() => disksShown.push(name.textContent)).observe(name, { childList: true });"
            "window.reading = { held: false, end: '' }; const held = new Promise((go) => { reading.goOn = go; });"
            "const readEntry = diskmagZip.readEntry; let entries = 0;"
            "diskmagZip.readEntry = async (file, entry, take) => {"
            " if (file.name !== 'gross.zip' || ++entries === 1) return readEntry(file, entry, take);"
            " reading.held = true; await held;"
            " try { await readEntry(file, entry, take); reading.end = 'read'; }"
            " catch (error) { reading.end = 'stopped'; throw error; } };")
        self.choose_file("zip-input", os.path.join(self.work, "gross.zip"))
        self.wait_for("return reading.held")
        self.driver.find_element(By.ID, "zip-input").send_keys(self.zip)
        self.wait_for("return document.getElementById('disk-name').textContent === 'eigene.zip'")
        self.driver.execute_script("reading.goOn()")
        self.assertEqual(self.wait_for("return reading.end"), "stopped")
        self.run_script("wait 2s")
        self.assert_frame_equals(native)
        self.assertEqual(self.driver.execute_script("return disksShown"), ["eigene.zip"])
        self.assertNotIn("not a disk", self.driver.find_element(By.ID, "message").text)

    def test_a_program_stop_shows_the_programs_last_words_on_the_page(self):
        broken = os.path.join(self.work, "broken", "KAPUTT")
        os.makedirs(broken)
        shutil.copyfile(os.path.join(self.demo, "menu.dat"), os.path.join(broken, "menu.dat"))
        native = subprocess.run([DISKMAG, "--headless", "--time-limit", "2", "--script", os.devnull, broken],
                                capture_output=True, text=True, timeout=120)
        self.assertNotEqual(native.returncode, 0)
        last_words = native.stdout.strip()
        self.assertIn("bestmenu.pcx", last_words)
        self.open_test_page()
        self.choose_file("folder-input", broken)
        self.wait_for("return document.getElementById('disk-name').textContent === 'KAPUTT'")
        self.run_script("wait 2s")
        shown = self.failure_text()
        self.assertIn(f"ended (exit code {native.returncode})", shown)
        self.assertIn(last_words, shown)

    def drop_file(self, site_name):
        """Drops the site's file on the page as a user drops it from a file manager."""
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch(arguments[0]).then((r) => r.blob()).then((blob) => {"
            "  const transfer = new DataTransfer();"
            "  transfer.items.add(new File([blob], arguments[0]));"
            "  document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));"
            "  done();"
            "});", site_name)

    def test_disk_image_dropped_alone_or_in_a_zip_shows_its_menu_under_its_label(self):
        native = native_run(self.work, "native-image", self.menu_script, disk=self.own)[0]["menu.png"]
        for name in ("eigene.dat", "diskette.zip"):
            with self.subTest(file=name):
                self.open_test_page()
                self.drop_file(name)
                # The image's volume label names the disk.
                self.wait_for("return document.getElementById('disk-name').textContent === 'EIGENE'")
                self.run_script("wait 2s")
                self.assert_frame_equals(native)

    def test_refused_zips_give_a_message_and_the_page_goes_on(self):
        for path, message in ((self.damaged, "kaputt.zip is not a disk: it cannot be read as a zip"),
                              (self.two_disks, "zwei.zip is not a disk: it holds several disks (EINS/, ZWEI/)"),
                              (self.old_names, "namen.zip is not a disk: it holds several disks (ÄRGER/, ÄRGER2/)"),
                              (self.unicode_paths, "unicode.zip is not a disk: it holds several disks (ÜBER1/, ÜBER2/)"),
                              (self.bad_checksum, "pruefsumme.zip is not a disk: EIGENE/menu.dat in it is damaged"
                                                  " (its checksum differs)"),
                              (self.bzip2, "bzip2.zip is not a disk: EIGENE/… in it is packed by a method"
                                           " the page cannot unpack (12)"),
                              (self.bad_deflate, "ungueltig.zip is not a disk: EIGENE/… in it cannot be unpacked"),
                              (self.encrypted, "verschluesselt.zip is not a disk: EIGENE/… in it is encrypted")):
            with self.subTest(zip=os.path.basename(path)):
                self.open_test_page()
                self.choose_file("zip-input", path)
                shown = self.wait_for("return document.getElementById('message').textContent.includes('not a disk')"
                                      " && document.getElementById('message').textContent")
                for part in message.split("…"):  # … stands for the first entry's name
                    self.assertIn(part, shown)
                self.run_script("wait 2s")
                self.assert_frame_equals(self.native_menu)

    def test_published_folder_shows_its_disk(self):
        native = native_run(self.work, "native-published", self.menu_script, disk=self.own)[0]["menu.png"]
        self.open_test_page("published/index.html")
        self.wait_for("return document.getElementById('disk-name').textContent === 'EIGENE'")
        self.run_script("wait 2s")
        self.assert_frame_equals(native)

    def test_served_page_streams_its_wasm_and_fetches_the_demo_disk_only_when_asked(self):
        self.driver.get(self.base + "served/index.html?test")
        fetched = "return performance.getEntriesByType('resource').map((e) => e.name.split('/').pop())"
        self.wait_for("return !!window.diskmagTest && document.getElementById('chooser').classList.contains('open')")
        names = self.driver.execute_script(fetched)
        self.assertIn("diskmag.wasm", names)
        self.assertNotIn("demo-disk.js", names)
        self.driver.find_element(By.ID, "demo-disk").click()
        self.wait_for("return document.getElementById('disk-name').textContent === 'Demo'")
        self.assertIn("demo-disk.js", self.driver.execute_script(fetched))
        self.run_script("wait 2s")
        self.assert_frame_equals(self.native_menu)

    def test_collection_finds_a_word_of_its_second_disk_and_plays_that_disk(self):
        wasm = [folder for folder, _, names in os.walk(self.collection) if "diskmag.wasm" in names]
        self.assertEqual(wasm, [os.path.join(self.collection, "play")], "one copy of the program")
        self.driver.get(self.base + "sammlung/index.html")
        self.wait_for("return !document.getElementById('search').hidden")
        self.driver.find_element(By.ID, "search-words").send_keys("Birkenrinde" + Keys.ENTER)
        found = self.wait_for("return [...document.querySelectorAll('#search-results li')]"
                              ".map((li) => [li.querySelector('a').getAttribute('href'), li.textContent])")
        self.assertEqual(len(found), 1, found)
        self.assertEqual(found[0][0], "b-eigene/e001.html#:~:text=birkenrinde")
        self.assertIn("Zeile 1", found[0][1])
        plays = self.driver.execute_script(
            "return [...document.querySelectorAll('a.play')].map((a) => a.getAttribute('href'))")
        self.assertEqual(plays, [f"play/index.html?disk=../{name}/disk.json" for name in ("a-demo", "b-eigene", "c-demo")])
        native = native_run(self.work, "native-collection", self.menu_script, disk=self.collection_disk)[0]["menu.png"]
        self.driver.get(self.base + "sammlung/" + plays[1].replace("?", "?test&"))
        title = json.loads(pathlib.Path(self.collection, "collection.json").read_text())["issues"][1]["title"]
        self.wait_for("return !!window.diskmagTest && document.getElementById('disk-name').textContent === arguments[0]",
                      title)
        self.run_script("wait 2s")
        self.assert_frame_equals(native)
        # The picture of the menu's sixth line, in the disk's folder B.
        picture = "key Down\n" * 5 + "key Enter\nwait 3s\n"
        native_picture = native_run(self.work, "native-collection-picture", "wait 2s\n" + picture + "shot picture.png\n",
                                    disk=self.collection_disk)[0]["picture.png"]
        self.run_script(picture)
        self.assert_frame_equals(native_picture)

    def test_published_folder_from_the_local_disk_asks_for_its_disk_folder(self):
        native = native_run(self.work, "native-published-file", self.menu_script, disk=self.own)[0]["menu.png"]
        self.driver.get(pathlib.Path(self.published, "index.html").as_uri() + "?test")
        shown = self.wait_for("const f = document.getElementById('failure');"
                              " return !f.hidden && f.textContent")
        self.assertIn("This page is the published disk EIGENE", shown)
        self.assertEqual(self.driver.execute_script("return document.getElementById('disk-name').textContent"), "")
        self.driver.find_element(By.ID, "failure-choose").click()
        self.driver.find_element(By.ID, "folder-input").send_keys(os.path.join(self.published, "disk"))
        self.wait_for("return document.getElementById('disk-name').textContent === 'disk'")
        self.run_script("wait 2s")
        self.assert_frame_equals(native)

    # --- what a visitor sees: loading, failures ---

    def test_indicator_shows_and_buttons_wait_until_the_program_runs(self):
        # The page's state when the program's runtime is about to start, taken by a hook on
        # Module that the browser runs before the page's own scripts.
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": (
            "let module; Object.defineProperty(window, 'Module', { configurable: true, get: () => module,"
            " set(value) { module = value; const ready = value.onRuntimeInitialized;"
            "  value.onRuntimeInitialized = () => { const loading = document.getElementById('loading');"
            "   window.beforeStart = { loading: !loading.hidden, text: loading.textContent,"
            "    disabled: ['choose', 'fullscreen', 'screenshot'].map((id) => document.getElementById(id).disabled) };"
            "   ready(); }; } });")})
        try:
            self.driver.get_log("browser")
            self.open_normal_page()
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": "1"})
        before = self.driver.execute_script("return window.beforeStart")
        self.assertTrue(before["loading"])
        self.assertIn("program", before["text"])
        self.assertEqual(before["disabled"], [True, True, True])
        self.assertTrue(self.driver.execute_script("return document.getElementById('loading').hidden"))
        self.assertFalse(self.driver.find_element(By.ID, "choose").get_property("disabled"))
        errors = [entry["message"] for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [], "a normal load logs no error")

    def failure_text(self):
        return self.wait_for("const f = document.getElementById('failure'); return !f.hidden && f.textContent")

    def test_error_thrown_in_a_frame_shows_its_message_and_reload_starts_again(self):
        self.open_normal_page()
        # Put in by a script of the page's own, as an error of the page's code is reported (the
        # driver's own scripts' errors reach no listener of the page).
        self.driver.execute_script(
            "const script = document.createElement('script');"
            "script.textContent = \"diskmagPage.presentFrame = () => { throw new Error('the frame broke'); };\";"
            "document.head.append(script);")
        self.move_to(100, 300)
        self.assertIn("the frame broke", self.failure_text())
        self.assertFalse(self.driver.find_element(By.ID, "reload").get_property("hidden"))
        self.driver.find_element(By.ID, "reload").click()
        self.wait_for("return document.getElementById('failure').hidden && diskmagPage.pictureRect().w > 0")
        self.settle()
        self.assertTrue(self.frame_equals(self.native_menu), "the reloaded page shows the menu")

    def test_program_stopped_by_an_empty_menu_shows_its_own_line(self):
        self.open_normal_page()
        self.choose_file("zip-input", self.empty_menu)
        shown = self.failure_text()
        self.assertIn("Lesefehler in Datei: bestmenu.pcx", shown)
        self.assertIn("exit code 1", shown)
        # The disk chosen again from the failure: the program runs on.
        self.driver.find_element(By.ID, "failure-choose").click()
        self.driver.find_element(By.ID, "zip-input").send_keys(self.zip)
        self.wait_for("return document.getElementById('disk-name').textContent === 'eigene.zip'"
                      " && document.getElementById('failure').hidden")

    # --- normal mode: the real clock, real input ---

    def picture_place(self):
        """Where the picture is on the page after the browser has laid the page out and run its
        resize observers (two animation frames): the canvas's box, its bitmap's size and the
        picture's rectangle on it."""
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "requestAnimationFrame(() => requestAnimationFrame(() => {"
            " const canvas = document.getElementById('screen'), box = canvas.getBoundingClientRect();"
            " done({box: [box.x, box.y, box.width, box.height], bitmap: [canvas.width, canvas.height],"
            " picture: diskmagPage.pictureRect(), ratio: window.devicePixelRatio}); }));")

    # How a look at the running page reads it: the machine time, digests of the program's own
    # frame and of the canvas as shown (with the pointer), and the picture's place.
    LOOK_JS = (
        "const hash = (bytes) => { const words = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length >> 2);"
        " let h = 2166136261; for (let i = 0; i < words.length; i += 1) h = Math.imul(h ^ words[i], 16777619);"
        " return h >>> 0; };"
        "const canvas = document.getElementById('screen');"
        "const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;"
        "return {ms: diskmagPage.machineMs(), frame: hash(diskmagPage.frame().rgba), canvas: hash(shown),"
        " picture: diskmagPage.pictureRect(), bitmapWidth: canvas.width};")

    def look(self):
        return self.driver.execute_script(self.LOOK_JS)

    def settle(self, machine_ms=600):
        """Waits until the program's frame and the picture shown have stayed the same for
        `machine_ms` of machine time (the program has done what its input led to); the last look."""
        deadline = time.time() + WAIT_S
        first = self.look()
        while time.time() < deadline:
            now = self.look()
            if (now["frame"], now["canvas"], now["picture"]) != (first["frame"], first["canvas"], first["picture"]):
                first = now
            elif now["ms"] - first["ms"] >= machine_ms:
                return now
            time.sleep(0.05)
        self.fail("the page did not settle")

    def open_normal_page(self):
        """The page on the real clock with its demo disk, the menu drawn and standing still."""
        self.driver.get(self.base + "index.html")
        self.wait_for("return diskmagPage.pictureRect().w > 0")
        self.settle()
        self.assertTrue(self.frame_equals(self.native_menu), "the menu as the native program shows it")

    def frame_equals(self, native):
        return self.frame_digest("diskmagPage.frame()") == [native[0], native[1], digest(native[2])]

    def to_page(self, frame_x, frame_y):
        """A pixel of the 640×480 frame as an offset from the canvas's centre, from the picture's
        place as it is now."""
        canvas = self.driver.find_element(By.ID, "screen")
        place = self.picture_place()
        r, ratio = place["picture"], place["bitmap"][0] / place["box"][2]
        x = (r["x"] + (frame_x + 0.5) * r["w"] / 640) / ratio
        y = (r["y"] + (frame_y + 0.5) * r["h"] / 480) / ratio
        return canvas, int(x - place["box"][2] / 2), int(y - place["box"][3] / 2)

    def move_to(self, frame_x, frame_y, click=False):
        canvas, x, y = self.to_page(frame_x, frame_y)
        chain = ActionChains(self.driver).move_to_element_with_offset(canvas, x, y)
        (chain.click() if click else chain).perform()

    def shown_around(self, frame_x, frame_y):
        """The canvas's 12×12 pixels at a frame pixel, from the picture's place as it is now."""
        r = self.picture_place()["picture"]
        return self.canvas_pixels(int(r["x"] + frame_x * r["w"] / 640), int(r["y"] + frame_y * r["h"] / 480), 12, 12)

    def test_tab_leaves_the_canvas_and_the_browser_keeps_its_keys(self):
        self.open_normal_page()
        self.driver.find_element(By.ID, "screen").click()
        self.assertTrue(self.driver.execute_script("return document.activeElement.id === 'screen'"))
        ActionChains(self.driver).send_keys(Keys.TAB).perform()
        self.assertFalse(self.driver.execute_script("return document.activeElement.id === 'screen'"))
        ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertTrue(self.driver.execute_script("return document.activeElement.id === 'screen'"))
        # The page leaves the browser's keys alone: none of them is taken from it.
        self.driver.execute_script(
            "window.taken = []; document.addEventListener('keydown', (e) => {"
            " if (e.defaultPrevented) taken.push(e.key); });")
        for keys in ((Keys.CONTROL, "f"), (Keys.CONTROL, "l"), (Keys.CONTROL, "r")):
            ActionChains(self.driver).key_down(keys[0]).send_keys(keys[1]).key_up(keys[0]).perform()
        self.assertEqual(self.driver.execute_script("return taken"), [])
        # F5 and Ctrl+R reload the page while the canvas has the focus. They are sent as the
        # browser's own keyboard input with the key's Windows and native codes, which its shortcuts
        # go by (the driver's keys reach the page only).
        for key, code, windows_code, modifiers in (("F5", "F5", 116, 0), ("r", "KeyR", 82, 2)):
            with self.subTest(key=code, ctrl=modifiers != 0):
                self.driver.execute_script("window.beforeReload = true; document.getElementById('screen').focus();")
                for kind in ("rawKeyDown", "keyUp"):
                    self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
                        "type": kind, "key": key, "code": code, "windowsVirtualKeyCode": windows_code,
                        "nativeVirtualKeyCode": windows_code, "modifiers": modifiers})
                self.wait_for("return !window.beforeReload && typeof diskmagPage === 'object'"
                              " && diskmagPage.pictureRect().w > 0")
                self.assertEqual(self.driver.execute_script(
                    "return performance.getEntriesByType('navigation')[0].type"), "reload")

    def test_touch_keys_send_their_key(self):
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
        try:
            vorwort = (320, 238)
            native_article = native_run(
                self.work, "native-touch-article",
                f"wait 2s\nclick left {vorwort[0]} {vorwort[1]}\nwait 3s\nshot article.png\n")[0]["article.png"]
            self.open_normal_page()
            self.assertTrue(self.driver.find_element(By.ID, "touch-keys").is_displayed())
            self.move_to(*vorwort, click=True)
            self.settle()
            self.assertTrue(self.frame_equals(native_article), "the tap on Vorwort opened the article")
            self.driver.find_element(By.CSS_SELECTOR, "#touch-keys [data-code='Escape']").click()
            self.settle()
            self.assertTrue(self.frame_equals(self.native_menu), "Esc of the touch row led back to the menu")
        finally:
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    def test_key_help_leaves_the_picture_where_it_was(self):
        self.open_normal_page()
        before = self.picture_place()
        for step in ("open", "closed"):
            with self.subTest(key_help=step):
                ActionChains(self.driver).send_keys(Keys.F1).perform()
                self.assertEqual(self.driver.execute_script("return document.getElementById('key-help').open"),
                                 step == "open")
                self.assertEqual(self.picture_place(), before)

    def test_picture_is_laid_out_again_when_its_area_changes_size(self):
        # The menu stands complete, so no frame comes to draw it anew: only the area's own change
        # of size can.
        self.open_normal_page()
        before = self.picture_place()
        self.driver.find_element(By.ID, "choose").click()  # the chooser's row takes room above the area
        smaller = self.picture_place()
        box, bitmap, r = smaller["box"], smaller["bitmap"], smaller["picture"]
        self.assertLess(box[3], before["box"][3])
        self.assertEqual(bitmap, [round(box[2] * smaller["ratio"]), round(box[3] * smaller["ratio"])])
        self.assertLessEqual(r["y"] + r["h"], bitmap[1])
        self.assertAlmostEqual(r["w"] / r["h"], 4 / 3, delta=0.01)
        width, _, rgba = self.native_menu
        grey = (20, 300)  # a pixel of the menu list's plain grey
        at = (grey[1] * width + grey[0]) * 4
        shown = self.canvas_pixels(int(r["x"] + (grey[0] + 0.5) * r["w"] / 640),
                                   int(r["y"] + (grey[1] + 0.5) * r["h"] / 480), 1, 1)
        self.assertEqual(shown, list(rgba[at:at + 4]), "the picture is drawn at its new place")
        self.driver.find_element(By.ID, "choose").click()
        self.assertEqual(self.picture_place(), before)

    def test_canvas_shows_menu_with_pointer_and_clicks_play_music_and_open_an_entry(self):
        music_click, vorwort = (598, 192), (320, 238)
        native_article = native_run(
            self.work, "native-article",
            f"wait 2s\nclick left {music_click[0]} {music_click[1]}\nwait 1s\n"
            f"click left {vorwort[0]} {vorwort[1]}\nwait 3s\nshot article.png\n")[0]["article.png"]
        self.open_normal_page()
        r = self.picture_place()["picture"]
        self.assertAlmostEqual(r["w"] / r["h"], 4 / 3, delta=0.01)

        spot = (100, 300)
        self.move_to(*spot)
        self.settle()
        with_pointer = self.shown_around(*spot)
        self.move_to(500, 120)
        self.settle()
        self.assertNotEqual(with_pointer, self.shown_around(*spot), "the pointer is drawn where the mouse is")

        # The music button 1: its samples reach Web Audio (counted on their way).
        self.driver.execute_script(
            "window.samplesPlayed = 0; const play = diskmagPage.playSamples;"
            "diskmagPage.playSamples = (start, samples) => { samplesPlayed += samples.length; play(start, samples); };"
            "window.sleeps = {hidden: 0, all: 0}; const sleep = diskmagPage.sleepOrInput;"
            "diskmagPage.sleepOrInput = (ms, resolve) => { sleeps.all += 1; sleeps.hidden += document.hidden;"
            " sleep(ms, resolve); };")
        self.move_to(*music_click, click=True)
        self.wait_for("return samplesPlayed > 8008")

        # A hidden tab pauses the program: the stream goes on after it where it stopped. The tab
        # stays hidden for a span in which a skip would show (the program's own sleeps while
        # hidden are counted).
        self.driver.execute_script(
            "window.streamLog = []; window.wasHidden = false; const play = diskmagPage.playSamples;"
            "document.addEventListener('visibilitychange', () => { wasHidden ||= document.hidden; });"
            "diskmagPage.playSamples = (start, samples) => { streamLog.push([document.hidden, start + samples.length]);"
            " play(start, samples); };")
        page = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")
        time.sleep(HIDDEN_S)
        self.driver.close()
        self.driver.switch_to.window(page)
        self.assertTrue(self.driver.execute_script("return wasHidden"))
        self.assertGreater(self.driver.execute_script("return sleeps.hidden"), 0, "the program slept while hidden")
        self.wait_for("return streamLog.filter(([hidden]) => !hidden).length > 5")
        log = self.driver.execute_script("return streamLog")
        ends = [end for _, end in log]
        jumps = [b - a for a, b in zip(ends, ends[1:])]
        self.assertLess(max(jumps), 8008 // 2, "no second of the music was skipped while hidden")
        self.assertLess(sum(1 for hidden, _ in log if hidden), 5, "the music stopped while hidden")

        self.move_to(*vorwort, click=True)
        self.settle()
        self.assertTrue(self.frame_equals(native_article), "the click on Vorwort opened the article")
        # The text layer holds the article's page as text, a live region kept in step.
        layer = self.driver.find_element(By.ID, "screen-text")
        self.assertEqual(layer.get_attribute("aria-live"), "polite")
        lines = layer.get_attribute("textContent").split("\n")
        self.assertIn("V O R W O R T   -   Willkommen!", lines[1])
        self.assertEqual(lines[4], "Liebe Leserin, lieber Leser,")
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        self.settle()
        self.assertTrue(self.frame_equals(self.native_menu), "Esc on the keyboard led back to the menu")
        self.assertNotIn("Liebe Leserin", layer.get_attribute("textContent"), "the menu's text replaced the article's")
        # The menu, drawn in graphics, gives its titles.
        self.wait_for("return arguments[0].textContent.split('\\n').includes(arguments[1])", layer,
                      "Vorwort: Willkommen bei DISKURS")

        # The page's own keys: key help, volume, pause.
        note = lambda: self.driver.find_element(By.ID, "note").text
        for opened in (True, False):
            ActionChains(self.driver).send_keys(Keys.F1).perform()
            self.assertEqual(self.driver.execute_script("return document.getElementById('key-help').open"), opened)
        self.assertIn("F8", self.driver.find_element(By.ID, "host-keys").get_attribute("textContent"))
        ActionChains(self.driver).send_keys(Keys.F9).perform()
        self.assertEqual(note(), "Volume 90 %")
        ActionChains(self.driver).send_keys(Keys.PAUSE).perform()
        self.assertTrue(note().startswith("Paused"))
        before = self.look()
        sleeps = self.driver.execute_script("return sleeps.all")
        self.move_to(*vorwort, click=True)
        # The click wakes the program; it finds the page paused and sleeps again, twice over.
        self.wait_for(f"return sleeps.all >= {sleeps + 3}")
        after = self.look()
        self.assertEqual((after["ms"], after["frame"]), (before["ms"], before["frame"]),
                         "while paused the machine time and the screen stand still")
        ActionChains(self.driver).send_keys(Keys.PAUSE).perform()
        self.assertEqual(note(), "")
        self.assertGreater(self.settle()["ms"], after["ms"])
        self.assertTrue(self.frame_equals(self.native_menu), "the click made while paused was dropped")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
