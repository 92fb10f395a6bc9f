"""The side-by-side comparison behind bench/compare.sh (which installs the peers, builds diskmag
and the peer programs, and then runs this).

Every figure is measured on the same input for diskmag and for each peer: the demo disk's
pictures and first module, written by `diskmag demo-disk`. Two numbers per program:

  instructions  counted by callgrind, repeatable for the same binary and input. In-process
                loops (diskmag's benchmarks, the peers' library loops, Pillow, ffmpeg's
                -stream_loop) run twice with different pass counts and the difference is divided
                by the extra passes, so process start-up and set-up drop out. Whole-process
                figures (netpbm, ImageMagick, `diskmag view`) count the whole process.
  time          wall time of the same work, diskmag and the peer run alternately ROUNDS times in
                this one run, medians compared: the ratio is diskmag's time over the peer's.

Where the goals (the table's last column) come from: they were set together with these benchmarks
(issue 13), from what the peers measured on this kind of machine, and they stay as set:

  module rendering, mixer      <= 40 instr a sample: under the fastest peer, libmikmod's raw
                               writer (about 73); libxmp about 126, libopenmpt about 197
  timer handler                <= 150 instr a sample: no peer does this; a budget that keeps the
                               8 kHz interrupt a small part of a machine second
  640x480 16-colour PCX        <= 3 M instr: Pillow's C decoder about 13 M, netpbm about 22 M,
                               SDL2_image about 28 M
  320x200 256-colour PCX       <= 1 M instr: Pillow about 1.7 M, netpbm about 4.0 M
  320x200 8-plane ILBM         <= 1.5 M instr: FFmpeg about 1.9 M, SDL2_image about 9.3 M
  640x480 frame to pixels      <= 1 M instr: about 3 instructions a pixel, so that a window frame
                               costs little beside the 60 Hz refresh
  diskmag view to screenshot   <= 1.5 x the time of pcxtoppm (ilbmtoppm) on the same file
  peak memory, window CPU      < 40 MB for the shell on the demo disk; < 3 % of a core for the idle
                               menu and < 6 % with music

Usage: compare.py BUILD_DIR PEER_DIR WORK_DIR   (environment: COMPARE_ROUNDS, default 5;
       WINDOW_CPU_SECONDS for the window's CPU use, default 20)
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BUILD, PEERS, WORK = sys.argv[1:4]
ROUNDS = int(os.environ.get("COMPARE_ROUNDS", "5"))
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DISK = os.path.join(WORK, "disk")
DISKMAG = os.path.join(BUILD, "diskmag")
BENCH = os.path.join(BUILD, "bench")
PYTHON = "/usr/bin/python3"  # the Debian interpreter, which has python3-pil

# callgrind counts every step of a "rep stosb/movsb" as one instruction; glibc is told to use its
# vector loops at every size, for diskmag and the peers alike.
TUNABLES = ("glibc.cpu.x86_rep_stosb_threshold=0x7fffffffffffffff:"
            "glibc.cpu.x86_rep_movsb_threshold=0x7fffffffffffffff")
SECONDS_OF_MUSIC = 60
SAMPLE_RATE = 8008  # the shell's 8,000 Hz request (timer divisor 149)


def run(command, env=None, stdout=subprocess.PIPE):
    merged = dict(os.environ, **(env or {}))
    return subprocess.run(command, env=merged, stdout=stdout, stderr=subprocess.PIPE,
                          text=True, check=True)


def instructions(command, env=None, toggle=None):
    """Instructions of the whole command (or only inside `toggle`, a function name)."""
    with tempfile.NamedTemporaryFile(dir=WORK, suffix=".cg") as out:
        options = ["--callgrind-out-file=" + out.name]
        if toggle:
            options += ["--collect-atstart=no", "--toggle-collect=" + toggle]
        run(["valgrind", "--tool=callgrind"] + options + command,
            env=dict(env or {}, GLIBC_TUNABLES=TUNABLES), stdout=subprocess.DEVNULL)
        for line in open(out.name):
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise RuntimeError("no callgrind total for %s" % command)


def passes_difference(make_command, low=1, high=3, env=None, toggle=None):
    """Instructions of one pass: the difference between `high` and `low` passes."""
    a = instructions(make_command(low), env, toggle)
    b = instructions(make_command(high), env, toggle)
    return (b - a) / (high - low)


# --- diskmag's benchmarks ----------------------------------------------------------------------

def bench_command(program, name):
    return [os.path.join(BENCH, program), "--benchmark_filter=^%s(/|$)" % name,
            "--benchmark_format=csv"]


def bench_iteration_instructions(program, name, toggle=None):
    counts = {}
    for n in (1, 3):
        counts[n] = instructions(bench_command(program, name),
                                 {"DISKMAG_BENCH_ITERATIONS": str(n)}, toggle)
    return (counts[3] - counts[1]) / 2


def bench_seconds(program, name, iterations):
    """Seconds of one iteration, from the benchmark library's own clock."""
    out = run(bench_command(program, name),
              {"DISKMAG_BENCH_ITERATIONS": str(iterations)}).stdout
    for line in out.splitlines():
        fields = line.split(",")
        if fields[0].strip('"').startswith(name):
            unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[fields[4].strip('"')]
            return float(fields[2]) * unit
    raise RuntimeError("no result for " + name)


# --- the peers -----------------------------------------------------------------------------------

def peer_loop(command_for_passes, passes):
    """(units, seconds) printed by a peer loop of `passes` passes."""
    units, seconds = run(command_for_passes(passes)).stdout.split()
    return int(units), float(seconds)


def whole_process_seconds(command, stdout_path=None):
    start = time.perf_counter()
    with open(stdout_path or os.devnull, "w") as out:
        subprocess.run(command, stdout=out, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def ffmpeg_command(path, loops):
    return ["ffmpeg", "-v", "fatal", "-nostdin", "-stream_loop", str(loops), "-i", path,
            "-f", "null", "-"]


def ffmpeg_loop_seconds(path, loops):
    """Seconds of one decode inside ffmpeg: loops + 1 decodes against one."""
    return (whole_process_seconds(ffmpeg_command(path, loops)) -
            whole_process_seconds(ffmpeg_command(path, 0))) / loops


def imagemagick():
    for name in ("convert-im6.q16", "magick", "/usr/bin/convert"):
        if shutil.which(name):
            return name
    return None


# --- measuring side by side ----------------------------------------------------------------------

def alternate(diskmag_seconds, peer_seconds):
    """Medians of the two, measured alternately ROUNDS times."""
    ours, theirs = [], []
    for _ in range(ROUNDS):
        ours.append(diskmag_seconds())
        theirs.append(peer_seconds())
    return statistics.median(ours), statistics.median(theirs)


ROWS = []


def row(figure, ours, peer, theirs, ratio, target=""):
    ROWS.append((figure, ours, peer, theirs, ratio, target))


def count(value, unit=""):
    if value is None:
        return "n/a"
    if value >= 1e6:
        return "%.2f M%s" % (value / 1e6, unit)
    if value >= 1e4:
        return "%.0f k%s" % (value / 1e3, unit)
    return "%.1f%s" % (value, unit)


def duration(seconds):
    if seconds >= 1e-3:
        return "%.2f ms" % (seconds * 1e3)
    if seconds >= 1e-6:
        return "%.1f us" % (seconds * 1e6)
    return "%.2f ns" % (seconds * 1e9)


def cell(instr, seconds, unit=""):
    return "%s / %s" % (count(instr, unit), duration(seconds) if seconds is not None else "n/a")


# --- the figures ---------------------------------------------------------------------------------

def module_rendering():
    figure = "module 60 s into memory, per sample"
    song = os.path.join(DISK, "mod1.mod")
    samples = SAMPLE_RATE * SECONDS_OF_MUSIC
    ours_instr = bench_iteration_instructions("music_bench", "BM_RenderSong") / samples
    peers = [
        ("libxmp (8-bit, nearest)", os.path.join(PEERS, "xmp_render"), 126),
        ("libmikmod (8-bit, no interp.)", os.path.join(PEERS, "mikmod_render"), 73),
        ("libopenmpt (16-bit, nearest)", os.path.join(PEERS, "openmpt_render"), 197),
    ]
    for name, program, _ in peers:
        make = lambda n, program=program: [program, song, str(SECONDS_OF_MUSIC), str(n)]
        their_samples = peer_loop(make, 1)[0]
        their_instr = passes_difference(make) / their_samples
        ours_s, theirs_s = alternate(
            lambda: bench_seconds("music_bench", "BM_RenderSong", 20) / samples,
            lambda: (lambda u, s: s / u)(*peer_loop(make, 5)))
        row(figure, cell(ours_instr, ours_s), name, cell(their_instr, theirs_s),
            "%.2f" % (ours_s / theirs_s), "<= 40 instr (%s)" % verdict(ours_instr <= 40))
    four = bench_iteration_instructions("music_bench", "BM_MixFourChannels") / SAMPLE_RATE
    row("mixer, four channels playing, per sample", cell(four, None), "-", "", "",
        "<= 40 instr (%s)" % verdict(four <= 40))


def timer_handler():
    per_second = SAMPLE_RATE  # one iteration: a machine second of interrupts
    handler = bench_iteration_instructions("music_bench", "BM_HandlerPerSample",
                                           toggle="music::MusicInterrupt()") / per_second
    whole = bench_iteration_instructions("music_bench", "BM_HandlerPerSample") / per_second
    seconds = bench_seconds("music_bench", "BM_HandlerPerSample", 20) / per_second
    row("timer handler with its port traffic, per sample", cell(handler, None), "-", "", "",
        "<= 150 instr (%s)" % verdict(handler <= 150))
    row("  the same with the machine's delivery", cell(whole, seconds), "-", "", "", "")


def picture(figure, file, benchmark, target, peers):
    path = os.path.join(DISK, file)
    ours_instr = bench_iteration_instructions("picture_bench", benchmark)
    ours_time = lambda: bench_seconds("picture_bench", benchmark, 100)
    goal = "<= %s instr (%s)" % (count(target), verdict(ours_instr <= target))
    for name in peers:
        if name == "Pillow":
            make = lambda n: [PYTHON, os.path.join(PEERS, "pillow_decode.py"), path, str(n)]
            their_instr = passes_difference(make)
            theirs = lambda: (lambda u, s: s / u)(*peer_loop(make, 50))
        elif name == "SDL2_image":
            make = lambda n: [os.path.join(PEERS, "sdl_image_decode"), path, str(n)]
            their_instr = passes_difference(make)
            theirs = lambda: (lambda u, s: s / u)(*peer_loop(make, 50))
        elif name == "FFmpeg":
            their_instr = passes_difference(lambda n: ffmpeg_command(path, n), low=0, high=2)
            theirs = lambda: ffmpeg_loop_seconds(path, 200)
        elif name.startswith("netpbm"):
            tool = name.split()[1]
            their_instr = instructions([tool, path])
            theirs = lambda tool=tool: whole_process_seconds([tool, path])
        elif name == "ImageMagick":
            tool = imagemagick()
            if tool is None:
                continue
            their_instr = instructions([tool, path, "ppm:-"])
            theirs = lambda: whole_process_seconds([tool, path, "ppm:-"])
        label = name + (" (whole process)" if name.startswith(("netpbm", "Image")) else "")
        ours_s, theirs_s = alternate(ours_time, theirs)
        row(figure, cell(ours_instr, ours_s), label, cell(their_instr, theirs_s),
            "%.2f" % (ours_s / theirs_s), goal)


def pictures():
    picture("640x480 16-colour PCX into video memory", "FRAKTAL.PCX",
            "BM_FullScreenPcx640x480x16", 3e6,
            ["Pillow", "SDL2_image", "FFmpeg", "netpbm pcxtoppm", "ImageMagick"])
    picture("320x200 256-colour PCX into video memory", "PLASMA.PCX",
            "BM_FullScreenPcx320x200x256", 1e6,
            ["Pillow", "SDL2_image", "FFmpeg", "netpbm pcxtoppm", "ImageMagick"])
    picture("320x200 8-plane ILBM into video memory", "ABEND.LBM", "BM_ShowIlbm", 1.5e6,
            ["FFmpeg", "SDL2_image", "netpbm ilbmtoppm"])


def diskmag_only():
    for figure, program, name, target in [
        ("menu background PCX (bestmenu.pcx)", "picture_bench", "BM_FullScreenPcxMenu", None),
        ("PCX viewer, VGA 256 colours", "picture_bench", "BM_ShowPcxVga256", None),
        ("PCX viewer, VGA 16 colours", "picture_bench", "BM_ShowPcxVga16", None),
        ("PCX viewer, EGA 16 colours", "picture_bench", "BM_ShowPcxEga16", None),
        ("PCX viewer, Hercules 256 colours", "picture_bench", "BM_ShowPcxHercules256", None),
        ("PCX viewer, Hercules 16 colours", "picture_bench", "BM_ShowPcxHercules16", None),
        ("640x480 frame to 32-bit pixels (every byte differs)", "render_bench", "BM_Vga12h", 1e6),
        ("640x480 frame to 32-bit pixels (menu-like)", "render_bench", "BM_Vga12hTypical", 1e6),
        ("640x350 frame (mode 10h)", "render_bench", "BM_Vga10h", None),
        ("320x200 frame (mode 0Dh)", "render_bench", "BM_Vga0Dh", None),
        ("320x200 frame (mode 13h)", "render_bench", "BM_Vga13h", None),
        ("720x400 text frame", "render_bench", "BM_VgaText", None),
        ("720x348 Hercules frame", "render_bench", "BM_HerculesGraphics", None),
        ("shell start to first menu frame (virtual clock)", "shell_bench", "BM_ShellStartToMenu",
         None),
    ]:
        instr = bench_iteration_instructions(program, name)
        seconds = bench_seconds(program, name, 20)
        goal = "<= %s instr (%s)" % (count(target), verdict(instr <= target)) if target else ""
        row(figure, cell(instr, seconds), "-", "", "", goal)


SHOT_SCRIPT = "wait 1s\nshot view.png\nwait 1ms\nclose\n"


def whole_process():
    script = os.path.join(WORK, "view.txt")
    with open(script, "w") as out:
        out.write(SHOT_SCRIPT)
    shots = os.path.join(WORK, "shots")
    for file, tool in (("FRAKTAL.PCX", "pcxtoppm"), ("PLASMA.PCX", "pcxtoppm"),
                       ("ABEND.LBM", "ilbmtoppm")):
        path = os.path.join(DISK, file)
        view = [DISKMAG, "view", "--headless", "--script", script, "--shot-dir", shots, path]
        ours_instr, their_instr = instructions(view), instructions([tool, path])
        ppm = os.path.join(WORK, "out.ppm")
        ours_s, theirs_s = alternate(lambda: whole_process_seconds(view),
                                     lambda: whole_process_seconds([tool, path], ppm))
        ratio = ours_s / theirs_s
        row("diskmag view %s: start to PNG screenshot" % file, cell(ours_instr, ours_s),
            tool + " (to PPM)", cell(their_instr, theirs_s), "%.2f" % ratio,
            "<= 1.5 x time (%s)" % verdict(ratio <= 1.5))


TOUR = """wait 1s
click left 598 192
wait 2s
""" + "key Down\nkey Enter\nwait 3s\nkey Esc\nwait 1s\n" * 8 + "shot end.png\nwait 1ms\nclose\n"


def peak_memory():
    script = os.path.join(WORK, "tour.txt")
    with open(script, "w") as out:
        out.write(TOUR)
    result = run(["/usr/bin/time", "-v", DISKMAG, "--headless", "--script", script,
                  "--shot-dir", os.path.join(WORK, "shots"), DISK], stdout=subprocess.DEVNULL)
    kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1))
    row("shell on the demo disk: peak memory (music, 8 entries)", "%.1f MB" % (kb / 1024), "-",
        "", "", "< 40 MB (%s)" % verdict(kb / 1024 < 40))


def window_cpu():
    if not (shutil.which("Xvfb") and shutil.which("xdotool")):
        row("window CPU use", "not measured (needs Xvfb and xdotool)", "-", "", "", "")
        return
    out = run([os.path.join(ROOT, "bench", "window_cpu.sh"), DISKMAG, DISK]).stdout
    for label, key, limit in (("idle menu", "idle menu:", 3), ("with music", "with music:", 6)):
        match = re.search(re.escape(key) + r"\s+([\d.]+) %", out)
        value = float(match.group(1)) if match else None
        row("window CPU, %s (Xvfb)" % label,
            "%.1f %% of a core" % value if value is not None else "n/a", "-", "", "",
            "< %d %% (%s)" % (limit, verdict(value is not None and value < limit)))


def verdict(met):
    return "met" if met else "MISSED"


def print_table():
    headers = ("figure", "diskmag instr / time", "peer", "peer instr / time", "time ratio",
               "target")
    widths = [max(len(str(r[i])) for r in ROWS + [headers]) for i in range(len(headers))]
    line = lambda r: " | ".join(str(v).ljust(w) for v, w in zip(r, widths)).rstrip()
    print(line(headers))
    print("-+-".join("-" * w for w in widths))
    previous = None
    for r in ROWS:
        shown = list(r)
        if r[0] == previous:
            shown[0], shown[1] = "", ""
        print(line(shown))
        previous = r[0]


def main():
    print("cores (nproc): %d; rounds per time ratio: %d; instructions by callgrind" %
          (os.cpu_count(), ROUNDS), flush=True)
    for step in (module_rendering, timer_handler, pictures, diskmag_only, whole_process,
                 peak_memory, window_cpu):
        print("measuring: %s ..." % step.__name__, file=sys.stderr, flush=True)
        step()
    print()
    print_table()


main()
