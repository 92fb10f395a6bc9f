#!/usr/bin/python3
"""The web page's figures beside the native program's, in headless Chromium on this machine:

- the pages' sizes, plain and compressed with gzip -9: the one-file page (wasm and demo disk
  inside), and the served page's program without the demo disk (its index.html and diskmag.wasm;
  goal: at most 250 KB compressed) and the demo disk's script it loads when asked;
- the start to the first complete menu frame: its machine time (found in test mode, the earliest
  millisecond whose frame equals the menu two seconds in), and in the normal mode the time from
  navigation to the last frame of the menu's drawing, for the one-file page and for the demo disk
  published with the served page (publish.py), both from a server on localhost; the page's own
  overhead is the difference (goal for the published page: at most 50 ms). Beside them the native
  headless process up to the same screenshot;
- the tab's CPU use on the idle menu, in percent of one core (goal: under 1.5 %), and with music
  1 playing, all of Chromium's processes counted;
- the memory a 300 MB zip takes once chosen on the one-file page (the demo disk with files of
  random bytes, so the zip is as large as its disk): the peaks while it is read and handed over
  of the program's wasm memory and of the JavaScript heap with its array buffers
  (performance.memory, precise), their sum against the disk's bytes (goal: at most 1.5 times),
  and as a cross-check the growth of the tab's renderer process's resident peak.

Usage: bench/web_bench.py [DISKMAG] [PAGE]  (defaults build/diskmag, build/web/index.html; the
served page is served/ beside PAGE)
WEB_CPU_SECONDS sets the CPU measuring interval (default 20). The native window's CPU figure
comes from bench/window_cpu.sh."""
import functools
import gzip
import http.server
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

from selenium import webdriver
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

DISKMAG = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/diskmag")
PAGE = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/web/index.html")
SERVED = os.path.join(os.path.dirname(PAGE), "served")
PUBLISH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "host", "web", "publish.py")
CPU_SECONDS = float(os.environ.get("WEB_CPU_SECONDS", "20"))
QUIET_S = 1.0
ZIP_MB = 300
MIB = 2 ** 20


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def start_browser(work):
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--autoplay-policy=no-user-gesture-required",
                     "--window-size=1100,1000", f"--user-data-dir={work}/profile", "--enable-precise-memory-info"):
        options.add_argument(argument)
    driver = webdriver.Chrome(options=options)
    driver.set_script_timeout(120)
    return driver


def wait_for(driver, condition, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if driver.execute_script(condition):
            return
        time.sleep(0.02)
    raise TimeoutError(condition)


def first_complete_menu_ms(driver, base, query):
    """The earliest machine millisecond whose frame equals the frame at 2 s, in test mode."""
    driver.get(base + "?test" + query)
    wait_for(driver, "return !!window.diskmagTest")
    return driver.execute_async_script("""
      const done = arguments[arguments.length - 1];
      const digest = async () => {
        const f = diskmagTest.frame();
        return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', f.rgba))).join();
      };
      (async () => {
        const frames = [];
        for (let ms = 1; ms <= 2000; ms += 1) {
          await diskmagTest.run('wait 1ms');
          frames.push(await digest());
        }
        const complete = frames[frames.length - 1];
        let first = frames.length;
        while (first > 0 && frames[first - 1] === complete) first -= 1;
        done(first + 1);
      })();""")


def navigation_to_menu_ms(driver, base, query):
    """Normal mode: from navigation to the last frame presented before the screen stayed quiet,
    and to the program's start (its disk given)."""
    driver.get(base + query)
    wait_for(driver, "return diskmagPage.timings.presented.length > 0")
    while True:
        presented = driver.execute_script("return diskmagPage.timings.presented")
        now = driver.execute_script("return performance.now()")
        if now - presented[-1] >= QUIET_S * 1000:
            break
        time.sleep(0.1)
    return presented[-1], driver.execute_script("return diskmagPage.timings.diskGiven")


def descendants(pid):
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry.name))
            except OSError:
                pass
    found, pending = [], [pid]
    while pending:
        current = pending.pop()
        found.append(current)
        pending.extend(children.get(current, []))
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / os.sysconf("SC_CLK_TCK")


def idle_cpu_percent(driver, base):
    driver.get(base)
    wait_for(driver, "return diskmagPage.timings.presented.length > 0")
    time.sleep(3)
    pids = descendants(driver.service.process.pid)
    start = cpu_seconds(pids)
    time.sleep(CPU_SECONDS)
    return 100 * (cpu_seconds(pids) - start) / CPU_SECONDS


def music_cpu_percent(driver, base):
    """The tab's CPU use with music 1 playing: its button clicked through the canvas."""
    driver.get(base)
    wait_for(driver, "return diskmagPage.pictureRect().w > 0")
    time.sleep(1)
    canvas = driver.find_element(By.ID, "screen")
    r = driver.execute_script("return diskmagPage.pictureRect()")
    ratio = driver.execute_script("return document.getElementById('screen').width") / canvas.size["width"]
    x = (r["x"] + 598.5 * r["w"] / 640) / ratio - canvas.size["width"] / 2
    y = (r["y"] + 192.5 * r["h"] / 480) / ratio - canvas.size["height"] / 2
    ActionChains(driver).move_to_element_with_offset(canvas, int(x), int(y)).click().perform()
    time.sleep(2)
    pids = descendants(driver.service.process.pid)
    start = cpu_seconds(pids)
    time.sleep(CPU_SECONDS)
    return 100 * (cpu_seconds(pids) - start) / CPU_SECONDS


def large_zip(demo, path):
    """The demo disk and files of random bytes up to ZIP_MB in a zip; the disk's bytes."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as archive:
        for name in sorted(os.listdir(demo)):
            archive.write(os.path.join(demo, name), "GROSS/" + name)
        for number in range(ZIP_MB // 20):
            archive.writestr(f"GROSS/BILD{number:02}.DAT", os.urandom(20 * MIB))
        return sum(entry.file_size for entry in archive.infolist())


def renderer_processes(driver):
    return [pid for pid in descendants(driver.service.process.pid)
            if b"--type=renderer" in pathlib.Path(f"/proc/{pid}/cmdline").read_bytes()]


def status_kib(pid, field):
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


def zip_memory(driver, base, work, demo):
    """The peaks of wasm memory and JavaScript heap while a large zip is chosen and handed over,
    the renderer's resident peak growth, the disk's bytes, and the seconds to its start."""
    zip_path = os.path.join(work, "gross.zip")
    disk_bytes = large_zip(demo, zip_path)
    driver.get(base)
    wait_for(driver, "return diskmagPage.pictureRect().w > 0")
    time.sleep(1)
    renderers = renderer_processes(driver)
    resident = {pid: status_kib(pid, "VmRSS") for pid in renderers}
    for pid in renderers:
        pathlib.Path(f"/proc/{pid}/clear_refs").write_text("5")  # the resident peak starts anew
    driver.find_element(By.ID, "choose").click()
    driver.find_element(By.ID, "zip-input").send_keys(zip_path)
    started = time.perf_counter()
    wasm_peak = heap_peak = 0
    while True:
        wasm, heap, name = driver.execute_script(
            "return [Module.HEAPU8.length, performance.memory.usedJSHeapSize,"
            " document.getElementById('disk-name').textContent]")
        wasm_peak, heap_peak = max(wasm_peak, wasm), max(heap_peak, heap)
        if name == "gross.zip":
            break
        if time.perf_counter() - started > 120:
            raise TimeoutError("the large zip did not start")
        time.sleep(0.01)
    seconds = time.perf_counter() - started
    resident_growth = max(status_kib(pid, "VmHWM") - resident[pid] for pid in renderers) * 1024
    os.remove(zip_path)
    return wasm_peak, heap_peak, resident_growth, disk_bytes, seconds


def native_start_to_menu_ms(menu_ms, work, pace):
    script = pathlib.Path(work, "menu.txt")
    script.write_text(f"wait {menu_ms}ms\nshot menu.png\nclose\n")
    best = float("inf")
    for _ in range(5):
        started = time.perf_counter()
        subprocess.run([DISKMAG, "--headless", "--pace", pace, "--script", str(script), "--shot-dir", work],
                       check=True, capture_output=True)
        best = min(best, (time.perf_counter() - started) * 1000)
    return best


def main():
    work = tempfile.mkdtemp(prefix="diskmag-web-bench-")
    site = os.path.join(work, "site")
    os.makedirs(site)
    shutil.copyfile(PAGE, os.path.join(site, "index.html"))
    demo = os.path.join(work, "demo", "DEMO")
    subprocess.run([DISKMAG, "demo-disk", demo], check=True, capture_output=True)
    subprocess.run([sys.executable, PUBLISH, os.path.join(SERVED, "index.html"), demo, os.path.join(site, "published")],
                   check=True, capture_output=True)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    root = f"http://127.0.0.1:{server.server_address[1]}/"
    pages = {"one-file page": root + "index.html", "published page": root + "published/index.html"}
    driver = start_browser(work)
    try:
        cpu = idle_cpu_percent(driver, pages["one-file page"])
        music_cpu = music_cpu_percent(driver, pages["one-file page"])
        memory = zip_memory(driver, pages["one-file page"], work, demo)
        figures = {}
        for pace, query in (("period", ""), ("fast", "?pace=fast")):
            menu_ms = first_complete_menu_ms(driver, pages["one-file page"], query.replace("?", "&"))
            native_ms = native_start_to_menu_ms(menu_ms, work, pace)
            for name, base in pages.items():
                # The best of three navigations: the first pays for the browser's cold caches.
                menu_at, started_at = min(navigation_to_menu_ms(driver, base, query) for _ in range(3))
                figures[pace, name] = (menu_ms, menu_at, started_at, native_ms)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    gzipped = lambda *paths: sum(len(gzip.compress(pathlib.Path(p).read_bytes(), 9)) for p in paths)
    served_program = (os.path.join(SERVED, "index.html"), os.path.join(SERVED, "diskmag.wasm"))
    print("native: the headless process on the virtual clock, start to the same screenshot")
    print(f"{'figure':62} {'web':>10} {'native':>10}  goal")
    print(f"{'one-file page (wasm and demo disk inside), bytes':62} {os.path.getsize(PAGE):>10}")
    print(f"{'one-file page, gzip -9 bytes':62} {gzipped(PAGE):>10}")
    print(f"{'served page: index.html + diskmag.wasm, gzip -9 bytes':62} {gzipped(*served_program):>10} "
          f"{'':>10}  <= 250000")
    print(f"{'served page: demo-disk.js (loaded when asked), gzip -9 bytes':62} "
          f"{gzipped(os.path.join(SERVED, 'demo-disk.js')):>10}")
    for (pace, name), (menu_ms, menu_at, started_at, native_ms) in figures.items():
        print(f"{pace} pace, {name}:")
        print(f"{'  first complete menu, machine ms':62} {menu_ms:>10} {menu_ms:>10}")
        print(f"{'  navigation to the program given its disk, ms':62} {started_at:>10.0f}")
        print(f"{'  navigation (process start) to the first complete menu, ms':62} {menu_at:>10.0f} "
              f"{native_ms:>10.0f}")
        goal = "  <= 50" if name == "published page" else ""
        print(f"{'  overhead beyond the machine time, ms':62} {menu_at - menu_ms:>10.0f} {'':>10}{goal}")
    print(f"{'idle menu, % of a core (native: bench/window_cpu.sh)':62} {cpu:>10.1f} {'':>10}  < 1.5")
    print(f"{'music 1 playing, % of a core':62} {music_cpu:>10.1f}")
    wasm, heap, resident, disk_bytes, seconds = memory
    print(f"a {ZIP_MB} MB zip chosen ({disk_bytes / MIB:.1f} MiB of disk, {seconds:.1f} s to its start):")
    print(f"{'  wasm memory at its peak, MiB':62} {wasm / MIB:>10.1f}")
    print(f"{'  JavaScript heap with its array buffers at its peak, MiB':62} {heap / MIB:>10.1f}")
    print(f"{'  both against the bytes of the disk':62} {(wasm + heap) / disk_bytes:>10.2f} {'':>10}  <= 1.5")
    print(f"{'  renderer process: its resident peak growth against them':62} {resident / disk_bytes:>10.2f}")

main()
