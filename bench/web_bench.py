#!/usr/bin/python3
"""The web page's figures beside the native program's, in headless Chromium on this machine:

- the page's size, plain and compressed with gzip -9 (goal: under 2 MB compressed);
- the start to the first complete menu frame: its machine time (found in test mode, the earliest
  millisecond whose frame equals the menu two seconds in), and in the normal mode the time from
  navigation to the last frame of the menu's drawing; the page's own overhead is the difference
  (goal: under 300 ms). Beside them the native headless process up to the same screenshot;
- the tab's CPU use on the idle menu, in percent of one core (goal: under 3 %), and with music 1
  playing, all of Chromium's processes counted.

Usage: bench/web_bench.py [DISKMAG] [PAGE]  (defaults build/diskmag, build/web/index.html)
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

from selenium import webdriver
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

DISKMAG = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/diskmag")
PAGE = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/web/index.html")
CPU_SECONDS = float(os.environ.get("WEB_CPU_SECONDS", "20"))
QUIET_S = 1.0


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def start_browser(work):
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--autoplay-policy=no-user-gesture-required",
                     "--window-size=1100,1000", f"--user-data-dir={work}/profile"):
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
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    driver = start_browser(work)
    try:
        page = pathlib.Path(PAGE).read_bytes()
        cpu = idle_cpu_percent(driver, base)
        music_cpu = music_cpu_percent(driver, base)
        figures = {}
        for pace, query in (("period", ""), ("fast", "?pace=fast")):
            menu_ms = first_complete_menu_ms(driver, base, query.replace("?", "&"))
            menu_at, started_at = navigation_to_menu_ms(driver, base, query)
            figures[pace] = (menu_ms, menu_at, started_at, native_start_to_menu_ms(menu_ms, work, pace))
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    print("native: the headless process on the virtual clock, start to the same screenshot")
    print(f"{'figure':58} {'web':>10} {'native':>10}  goal")
    print(f"{'page size, bytes':58} {len(page):>10}")
    print(f"{'page size gzip -9, bytes':58} {len(gzip.compress(page, 9)):>10} {'':>10}  < 2000000")
    for pace, (menu_ms, menu_at, started_at, native_ms) in figures.items():
        print(f"{pace} pace:")
        print(f"{'  first complete menu, machine ms':58} {menu_ms:>10} {menu_ms:>10}")
        print(f"{'  navigation to the program given its disk, ms':58} {started_at:>10.0f}")
        print(f"{'  navigation (process start) to the first complete menu, ms':58} {menu_at:>10.0f} "
              f"{native_ms:>10.0f}")
        print(f"{'  overhead beyond the machine time, ms':58} {menu_at - menu_ms:>10.0f} {'':>10}  < 300")
    print(f"{'idle menu, % of a core (native: bench/window_cpu.sh)':58} {cpu:>10.1f} {'':>10}  < 3")
    print(f"{'music 1 playing, % of a core':58} {music_cpu:>10.1f}")

main()
