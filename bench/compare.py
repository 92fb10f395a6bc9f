"""The side-by-side comparison behind bench/compare.sh (which installs the peers, builds diskmag
and the peer programs, makes the pictures, and then runs this).

Inputs: the demo disk's pictures and first module (`diskmag demo-disk`), and pictures made from
two photographs by `diskmag convert --dither` (bench/photographs.md names them), both in WORK.

Two kinds of figure, never mixed in one ratio:

  in-process   one pass of a loop inside a process: diskmag's benchmarks, the peers' library
               loops, Pillow, ffmpeg's -stream_loop. Instructions by callgrind as the
               difference between two pass counts (start-up and set-up drop out); CPU time
               from the loop's own CPU clock (ffmpeg: the difference of two processes' CPU
               times).
  whole process  a command from start to exit (diskmag view to a PNG screenshot, netpbm
               pipelines, ImageMagick): instructions of every process by callgrind, the CPU
               time (user and system) of every process.

Every time is CPU time, never wall time, so that load on the machine does not flip a verdict.

Time ratios are diskmag's median over the peer's, the two measured alternately ROUNDS times in
this run, every process pinned to the same core with taskset. Pillow runs with a fixed
PYTHONHASHSEED. Every goal's verdict is computed from the figures of this run.

Where the goals (the table's last column) come from: they were set together with these benchmarks
(issue 13), from what the peers measured on this kind of machine, and they stay as set:

  module rendering, mixer      <= 40 instr a sample: under the fastest peer, libmikmod's raw
                               writer (about 73); libxmp about 126, libopenmpt about 197
  timer handler                <= 150 instr a sample in the shipped program (the headless front
                               end's host link) without --wav, <= 180 with it: no peer does
                               this; a budget that keeps the 8 kHz interrupt a small part of
                               a machine second
  640x480 16-colour PCX        <= 3 M instr into video memory, on computed and on photographed
                               pictures: Pillow's C decoder about 13 M, netpbm about 22 M,
                               SDL2_image about 28 M
  320x200 256-colour PCX       <= 1 M instr, on both kinds of picture: Pillow about 1.7 M,
                               netpbm about 4.0 M
  320x200 8-plane ILBM         <= 1.5 M instr: FFmpeg about 1.9 M, SDL2_image about 9.3 M;
                               the decode alone <= FFmpeg's instructions on the same file
  640x480 frame to pixels      <= 1 M instr: about 3 instructions a pixel, so that a window frame
                               costs little beside the 60 Hz refresh
  diskmag view to screenshot   no slower than netpbm's decoder piped into pnmtopng, and <= 1.5 x
                               the time of the decoder alone to PPM, on the same file
  peak memory                  < 40 MB for the shell on the demo disk; <= 8 MB for the
                               headless tour, on the built-in disk and on the disk as a folder
  check                        linear in the menu's entries: an entry added to a menu of 500
                               to 700 costs at most 1.5 x one added to a menu of 50 to 250
  the window                   the targets bench/window_cpu.sh prints with its figures

Usage: compare.py BUILD_DIR PEER_DIR WORK_DIR   (environment: COMPARE_ROUNDS, default 15;
       COMPARE_CPU, the core to pin to, default the last one this process may use;
       WINDOW_CPU_SECONDS for the window's figures, default 20)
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
ROUNDS = int(os.environ.get("COMPARE_ROUNDS", "15"))
CPU = os.environ.get("COMPARE_CPU", str(max(os.sched_getaffinity(0))))
PIN = ["taskset", "-c", CPU]
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DISK = os.path.join(WORK, "disk")
PHOTOS = os.path.join(WORK, "photos")
DISKMAG = os.path.join(BUILD, "diskmag")
BENCH = os.path.join(BUILD, "bench")
PYTHON = "/usr/bin/python3"  # the Debian interpreter, which has python3-pil
PILLOW_ENV = {"PYTHONHASHSEED": "0"}

# callgrind counts every step of a "rep stosb/movsb" as one instruction; glibc is told to use its
# vector loops at every size, for diskmag and the peers alike.
TUNABLES = ("glibc.cpu.x86_rep_stosb_threshold=0x7fffffffffffffff:"
            "glibc.cpu.x86_rep_movsb_threshold=0x7fffffffffffffff")
SECONDS_OF_MUSIC = 60
SAMPLE_RATE = 8008  # the shell's 8,000 Hz request (timer divisor 149)


def run(command, env=None, stdout=subprocess.PIPE):
    merged = dict(os.environ, **(env or {}))
    return subprocess.run(PIN + command, env=merged, stdout=stdout, stderr=subprocess.PIPE,
                          text=True, check=True)


def instructions(command, env=None, toggle=None, stdout_path=None):
    """Instructions of the whole command (or only inside `toggle`, a function name)."""
    with tempfile.NamedTemporaryFile(dir=WORK, suffix=".cg") as out:
        options = ["--callgrind-out-file=" + out.name]
        if toggle:
            options += ["--collect-atstart=no", "--toggle-collect=" + toggle]
        with open(stdout_path or os.devnull, "w") as sink:
            subprocess.run(["valgrind", "--tool=callgrind"] + options + command,
                           env=dict(os.environ, **(env or {}), GLIBC_TUNABLES=TUNABLES),
                           stdout=sink, stderr=subprocess.DEVNULL, check=True)
        for line in open(out.name):
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise RuntimeError("no callgrind total for %s" % command)


def passes_difference(make_command, low=1, high=3, env=None, toggle=None):
    """Instructions of one pass: the difference between `high` and `low` passes."""
    a = instructions(make_command(low), env, toggle)
    b = instructions(make_command(high), env, toggle)
    return (b - a) / (high - low)


def alternate(diskmag_seconds, peer_seconds):
    """Medians of the two, measured alternately ROUNDS times."""
    ours, theirs = [], []
    for _ in range(ROUNDS):
        ours.append(diskmag_seconds())
        theirs.append(peer_seconds())
    return statistics.median(ours), statistics.median(theirs)


# --- diskmag's benchmarks ----------------------------------------------------------------------

def bench_command(program, name):
    return [os.path.join(BENCH, program), "--benchmark_filter=^%s(/|$)" % name,
            "--benchmark_format=csv"]


def bench_env(iterations, picture=None):
    env = {"DISKMAG_BENCH_ITERATIONS": str(iterations)}
    if picture:
        env["DISKMAG_BENCH_PICTURE"] = picture
    return env


def bench_instructions(program, name, picture=None, toggle=None):
    """Instructions of one iteration: 3 iterations less 1, halved."""
    counts = {n: instructions(bench_command(program, name), bench_env(n, picture), toggle)
              for n in (1, 3)}
    return (counts[3] - counts[1]) / 2


def bench_seconds(program, name, iterations, picture=None):
    """CPU seconds of one iteration, from the benchmark library's own clock (its cpu_time)."""
    out = run(bench_command(program, name), bench_env(iterations, picture)).stdout
    for line in out.splitlines():
        fields = line.split(",")
        if fields[0].strip('"').startswith(name):
            unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[fields[4].strip('"')]
            return float(fields[3]) * unit
    raise RuntimeError("no result for " + name)


# --- the peers -----------------------------------------------------------------------------------

def peer_loop(command_for_passes, passes, env=None):
    """(units, seconds) printed by a peer loop of `passes` passes."""
    units, seconds = run(command_for_passes(passes), env).stdout.split()
    return int(units), float(seconds)


def whole_process_seconds(commands, stdout_path=None):
    """CPU time (user and system) of a pipeline of `commands` (one or more), all processes."""
    seconds = 0.0
    with open(stdout_path or os.devnull, "w") as out:
        processes = []
        previous = subprocess.DEVNULL
        for i, command in enumerate(commands):
            last = i == len(commands) - 1
            process = subprocess.Popen(PIN + command, stdin=previous,
                                       stdout=out if last else subprocess.PIPE,
                                       stderr=subprocess.DEVNULL)
            if processes:
                processes[-1].stdout.close()
            processes.append(process)
            previous = process.stdout
        for process in processes:
            _, status, usage = os.wait4(process.pid, 0)
            process.returncode = os.waitstatus_to_exitcode(status)
            if process.returncode != 0:
                raise RuntimeError("%s failed" % commands)
            seconds += usage.ru_utime + usage.ru_stime
    return seconds


def pipeline_instructions(commands, stdout_path):
    """Instructions of every process of a pipeline, each counted on its own input."""
    total = 0
    current_input = None
    for i, command in enumerate(commands):
        last = i == len(commands) - 1
        output = stdout_path if last else os.path.join(WORK, "pipe-%d" % i)
        total += instructions(command + ([current_input] if current_input else []),
                              stdout_path=output)
        current_input = output
    return total


def ffmpeg_command(path, loops):
    return ["ffmpeg", "-v", "fatal", "-nostdin", "-stream_loop", str(loops), "-i", path,
            "-f", "null", "-"]


def ffmpeg_loop_seconds(path, loops):
    """CPU seconds of one decode inside ffmpeg: loops + 1 decodes against one."""
    return (whole_process_seconds([ffmpeg_command(path, loops)]) -
            whole_process_seconds([ffmpeg_command(path, 0)])) / loops


def imagemagick():
    for name in ("convert-im6.q16", "magick", "/usr/bin/convert"):
        if shutil.which(name):
            return name
    return None


# --- the table -----------------------------------------------------------------------------------

ROWS = []
NOTES = []


def row(figure, ours, peer="-", theirs="", ratio="", target=""):
    ROWS.append((figure, ours, peer, theirs, ratio, target))


def note(text):
    NOTES.append(text)


def verdict(met):
    return "met" if met else "MISSED"


def goal(text, met):
    return "%s (%s)" % (text, verdict(met))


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


def cell(instr, seconds=None, unit=""):
    return "%s / %s" % (count(instr, unit), duration(seconds) if seconds is not None else "-")


# --- music ---------------------------------------------------------------------------------------

def module_rendering():
    figure = "module 60 s into memory, per sample"
    song = os.path.join(DISK, "mod1.mod")
    samples = SAMPLE_RATE * SECONDS_OF_MUSIC
    ours_instr = bench_instructions("music_bench", "BM_RenderSong") / samples
    for name, program in [
        ("libxmp (8-bit, nearest)", "xmp_render"),
        ("libmikmod (8-bit, no interp.)", "mikmod_render"),
        ("libopenmpt (16-bit, nearest)", "openmpt_render"),
    ]:
        make = lambda n, program=program: [os.path.join(PEERS, program), song,
                                            str(SECONDS_OF_MUSIC), str(n)]
        their_samples = peer_loop(make, 1)[0]
        their_instr = passes_difference(make) / their_samples
        ours_s, theirs_s = alternate(
            lambda: bench_seconds("music_bench", "BM_RenderSong", 20) / samples,
            lambda: (lambda u, s: s / u)(*peer_loop(make, 5)))
        row(figure, cell(ours_instr, ours_s), name, cell(their_instr, theirs_s),
            "%.2f" % (ours_s / theirs_s), goal("<= 40 instr", ours_instr <= 40))
    note("module: both sides render the same song's first 60 s into memory in a loop, 8,008 Hz "
         "(diskmag) against 8,000 Hz (peers), per output sample; diskmag mixes 8-bit without "
         "interpolation as its handler does, the peers as their column says.")
    four = bench_instructions("music_bench", "BM_MixFourChannels") / SAMPLE_RATE
    row("mixer, four channels playing, per sample", cell(four), target=goal("<= 40 instr",
                                                                           four <= 40))


def timer_handler():
    for argument, label, limit in ((0, "without --wav", 150), (1, "with --wav", 180)):
        name = "BM_HandlerPerSample/%d" % argument
        handler = bench_instructions("music_bench", name,
                                     toggle="music::MusicInterrupt()") / SAMPLE_RATE
        whole = bench_instructions("music_bench", name) / SAMPLE_RATE
        seconds = bench_seconds("music_bench", name, 20) / SAMPLE_RATE
        row("timer handler with its port traffic, per sample, %s" % label, cell(handler),
            target=goal("<= %d instr" % limit, handler <= limit))
        row("  the same with the machine's delivery", cell(whole, seconds))
    note("timer handler: the music's interrupt handler with its three DSP status reads, two DSP "
         "writes and the end of interrupt, each through the port bus and the emulated devices, "
         "and the converter byte's way to the headless front end's host link as the shipped "
         "program runs it (into the WAV with --wav); instructions inside the handler. The second "
         "row adds the machine's delivery.")


# --- check ---------------------------------------------------------------------------------------

def check_entries():
    entries = (50, 125, 250, 500, 700)
    counts = {n: bench_instructions("check_bench", "CheckEntries/%d" % n) for n in entries}
    for n in entries:
        row("check of the demo disk with %d menu entries" % n, cell(counts[n]))
    small = (counts[250] - counts[50]) / 200
    large = (counts[700] - counts[500]) / 200
    row("  an entry added, 500 to 700 entries (50 to 250: %s)" % count(small), cell(large),
        target=goal("<= 1.5 x", large <= 1.5 * small))
    note("check: `diskmag check` of the demo disk in memory whose menu has N entries, each a "
         "text file of its own (bench/check_bench.cpp); instructions of one check.")


# --- pictures in process -------------------------------------------------------------------------

def peer_decode(name, path):
    """(instructions, seconds-of-one-decode function) of a peer decoding `path` in process."""
    if name == "Pillow":
        make = lambda n: [PYTHON, os.path.join(PEERS, "pillow_decode.py"), path, str(n)]
        return (passes_difference(make, env=PILLOW_ENV),
                lambda: (lambda u, s: s / u)(*peer_loop(make, 50, PILLOW_ENV)))
    if name == "SDL2_image":
        make = lambda n: [os.path.join(PEERS, "sdl_image_decode"), path, str(n)]
        return passes_difference(make), lambda: (lambda u, s: s / u)(*peer_loop(make, 50))
    if name == "FFmpeg":
        return (passes_difference(lambda n: ffmpeg_command(path, n), low=0, high=2),
                lambda: ffmpeg_loop_seconds(path, 200))
    raise ValueError(name)


def in_process_picture(figure, benchmark, path, peers, target=None, subtract=None,
                       iterations=100, at_most_peer=None):
    """A row per peer for diskmag's `benchmark` on `path` (its time from `iterations`
    iterations); `subtract` is a benchmark whose figures are taken off (the part of the viewer
    before the picture); `at_most_peer` names the peer whose instructions are the goal."""
    picture = None if os.path.dirname(path) == DISK else path
    ours_instr = bench_instructions("picture_bench", benchmark, picture)
    seconds = lambda name: bench_seconds("picture_bench", name, iterations, picture)
    if subtract:
        ours_instr -= bench_instructions("picture_bench", subtract, picture)
    target_cell = goal("<= %s instr" % count(target), ours_instr <= target) if target else ""
    for name in peers or [None]:
        their_instr, theirs = peer_decode(name, path) if name else (None, lambda: 0.0)
        totals, parts, peer_times = [], [], []
        for _ in range(ROUNDS):
            totals.append(seconds(benchmark))
            if subtract:
                parts.append(seconds(subtract))
            peer_times.append(theirs())
        ours_s = statistics.median(totals) - (statistics.median(parts) if subtract else 0.0)
        # A difference of two times within a tenth of the whole is the machine's noise.
        if ours_s < 0.1 * statistics.median(totals):
            ours_s = None
        if name is None:
            row(figure, cell(ours_instr, ours_s), target=target_cell)
            continue
        theirs_s = statistics.median(peer_times)
        ratio = "%.2f" % (ours_s / theirs_s) if ours_s is not None else "n/a (noise)"
        peer_goal = target_cell
        if name == at_most_peer:
            peer_goal = goal("<= %s instr" % name, ours_instr <= their_instr)
        row(figure, cell(ours_instr, ours_s), name, cell(their_instr, theirs_s), ratio,
            peer_goal)


PCX_PEERS = ["Pillow", "SDL2_image", "FFmpeg"]
ILBM_PEERS = ["SDL2_image", "FFmpeg"]


def pictures_in_process():
    for source, pcx16, pcx256, ilbm in (
            ("demo", os.path.join(DISK, "FRAKTAL.PCX"), os.path.join(DISK, "PLASMA.PCX"),
             os.path.join(DISK, "ABEND.LBM")),
            ("photo", os.path.join(PHOTOS, "FOTO16.PCX"), os.path.join(PHOTOS, "FOTO256.PCX"),
             os.path.join(PHOTOS, "FOTO256.LBM"))):
        tag = "%s %s" % (source, os.path.basename(pcx16))
        in_process_picture("640x480 16-colour PCX into video memory (%s)" % tag,
                           "BM_FullScreenPcx640x480x16", pcx16, [], target=3e6)
        in_process_picture("  and to one byte a pixel (%s)" % tag,
                           "BM_FullScreenPcx640x480x16ToIndices", pcx16, PCX_PEERS)
        tag = "%s %s" % (source, os.path.basename(pcx256))
        in_process_picture("320x200 256-colour PCX into video memory (%s)" % tag,
                           "BM_FullScreenPcx320x200x256", pcx256, PCX_PEERS, target=1e6)
        tag = "%s %s" % (source, os.path.basename(ilbm))
        in_process_picture("320x200 ILBM viewer, blackout included (%s)" % tag, "BM_ShowIlbm",
                           ilbm, [], target=1.5e6, iterations=20)
        in_process_picture("  ILBM without the picture: blackout, palette (%s)" % tag,
                           "BM_IlbmWithoutPicture", ilbm, [], iterations=20)
        in_process_picture("  ILBM decode into video memory (%s)" % tag, "BM_ShowIlbm", ilbm,
                           ILBM_PEERS, subtract="BM_IlbmWithoutPicture", iterations=20,
                           at_most_peer="FFmpeg")
    note("640x480 16-colour, into video memory: diskmag's full-screen display from the file to "
         "the four planes (mode set, palette, DAC blackout and restore included); no peer writes "
         "planes. The row below adds the render of the planes to one palette index a pixel, "
         "which is what the peers give: Pillow an image of mode P, SDL2_image an 8-bit surface, "
         "FFmpeg pal8 frames (its loop also reads the file again each pass).")
    note("320x200 256-colour: diskmag from the file to mode 13h video memory, one byte a pixel, "
         "and the DAC loaded; the peers decode to one byte a pixel with the palette beside it.")
    note("ILBM: the viewer without the picture turns the 256 colours black, each one waiting for "
         "a vertical retrace, and loads the palette (the file read and chunk search are in that "
         "row too); the decode row is the whole viewer less that row: the 8 planes to one byte a "
         "pixel into video memory (its time is the difference of the two rows' medians, n/a "
         "where it is within a tenth of the whole, as while the retrace waits dominate). The "
         "peers decode ILBM to an 8-bit surface (SDL2_image) or pal8 frames (FFmpeg), the "
         "palette beside it.")


# --- diskmag alone -------------------------------------------------------------------------------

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
        ("screenshot PNG, 320x200 256 colours (PLASMA)", "screenshot_bench",
         "BM_Screenshot320x200x256", None),
        ("screenshot PNG, 640x480 16 colours (FRAKTAL)", "screenshot_bench",
         "BM_Screenshot640x480x16", None),
        ("shell start to first menu frame (virtual clock)", "shell_bench", "BM_ShellStartToMenu",
         None),
    ]:
        instr = bench_instructions(program, name)
        seconds = bench_seconds(program, name, 20)
        row(figure, cell(instr, seconds),
            target=goal("<= %s instr" % count(target), instr <= target) if target else "")


# --- whole processes -----------------------------------------------------------------------------

SHOT_SCRIPT = "wait 1s\nshot view.png\nwait 1ms\nclose\n"


def whole_process():
    script = os.path.join(WORK, "view.txt")
    with open(script, "w") as out:
        out.write(SHOT_SCRIPT)
    shots = os.path.join(WORK, "shots")
    png, ppm = os.path.join(WORK, "out.png"), os.path.join(WORK, "out.ppm")
    magick = imagemagick()
    for path, tool in ((os.path.join(DISK, "FRAKTAL.PCX"), "pcxtoppm"),
                       (os.path.join(PHOTOS, "FOTO16.PCX"), "pcxtoppm"),
                       (os.path.join(DISK, "PLASMA.PCX"), "pcxtoppm"),
                       (os.path.join(PHOTOS, "FOTO256.PCX"), "pcxtoppm"),
                       (os.path.join(DISK, "ABEND.LBM"), "ilbmtoppm"),
                       (os.path.join(PHOTOS, "FOTO256.LBM"), "ilbmtoppm")):
        figure = "diskmag view %s: start to PNG screenshot" % os.path.basename(path)
        view = [DISKMAG, "view", "--headless", "--script", script, "--shot-dir", shots, path]
        ours_instr = instructions(view)
        ours = lambda: whole_process_seconds([view])
        peers = [
            ("%s | pnmtopng -compression=1 (PNG)" % tool,
             [[tool, path], ["pnmtopng", "-compression=1"]], png, 1.0),
            ("%s (raw PPM)" % tool, [[tool, path]], ppm, 1.5),
        ]
        if magick:
            peers.append(("ImageMagick to PNG", [[magick, path, png]], None, None))
        for label, commands, output, limit in peers:
            if len(commands) == 1 and output is None:
                their_instr = instructions(commands[0])
            else:
                their_instr = pipeline_instructions(commands, output)
            ours_s, theirs_s = alternate(ours, lambda: whole_process_seconds(commands, output))
            ratio = ours_s / theirs_s
            row(figure, cell(ours_instr, ours_s), label, cell(their_instr, theirs_s),
                "%.2f" % ratio, goal("<= %.1f x time" % limit, ratio <= limit) if limit else "")
    note("diskmag view: the whole process, from start through the file's viewer (PCX viewer or "
         "ILBM viewer on the emulated VGA, virtual clock, 1 s of machine time) to a palette PNG "
         "screenshot of the screen (the picture a row low or two) and exit; its PNG is deflated at "
         "the fastest level (libdeflate 1). netpbm: the decoder to PPM, and piped into pnmtopng "
         "at zlib's level 1 (-compression=1, the same level) for a PNG; the pipeline's "
         "instructions and CPU time add both processes. ImageMagick converts the file to an RGB "
         "PNG at its default level.")


# --- memory and the window ------------------------------------------------------------------------

TOUR = """wait 1s
click left 598 192
wait 2s
""" + "key Down\nkey Enter\nwait 3s\nkey Esc\nwait 1s\n" * 8 + "shot end.png\nwait 1ms\nclose\n"


def headless_figures(disk):
    """The tour on `disk` (a list: the folder, or none for the built-in disk)."""
    script = os.path.join(WORK, "tour.txt")
    with open(script, "w") as out:
        out.write(TOUR)
    start = time.perf_counter()
    result = run(["/usr/bin/time", "-v", DISKMAG, "--headless", "--script", script,
                  "--shot-dir", os.path.join(WORK, "shots")] + disk, stdout=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    field = lambda name: int(re.search(re.escape(name) + r": (\d+)", result.stderr).group(1))
    kb = field("Maximum resident set size (kbytes)")
    switches = field("Voluntary context switches") + field("Involuntary context switches")
    return kb / 1024, switches / seconds, seconds


def memory_and_wakeups():
    mb, wakeups, seconds = headless_figures([DISK])
    row("shell, headless tour (music, 8 entries): peak resident memory", "%.1f MB" % mb,
        target=goal("< 40 MB", mb < 40))
    row("  the same, as a goal of its own", "%.2f MB" % mb, target=goal("<= 8 MB", mb <= 8))
    row("  wake-ups (context switches) a second, %.2f s of wall time" % seconds,
        "%.0f /s" % wakeups)
    built_in_mb = headless_figures([])[0]
    row("  the tour on the built-in disk: peak resident memory", "%.2f MB" % built_in_mb,
        target=goal("<= 8 MB", built_in_mb <= 8))
    if not (shutil.which("Xvfb") and shutil.which("xdotool")):
        row("window", "not measured (needs Xvfb and xdotool)")
        return
    out = subprocess.run([os.path.join(ROOT, "bench", "window_cpu.sh"), DISKMAG, DISK],
                         stdout=subprocess.PIPE, text=True, check=True).stdout
    # window_cpu.sh prints each figure with its target.
    pattern = (r":\s+([\d.]+) % of one core \(target < ([\d.]+) %\), ([\d.]+) wake-ups/s "
               r"\(target <= ([\d.]+)\), (\d+) threads, ([\d.]+) MB resident "
               r"\(target <= ([\d.]+)\)")
    for label in ("idle menu", "with music"):
        match = re.search(re.escape(label) + pattern, out)
        if not match:
            row("window, %s (Xvfb)" % label, "n/a")
            continue
        cpu, cpu_limit, wake, wake_limit, threads, rss, rss_limit = (
            float(v) for v in match.groups())
        row("window, %s (Xvfb): CPU" % label, "%.1f %% of a core" % cpu,
            target=goal("< %g %%" % cpu_limit, cpu < cpu_limit))
        row("  resident memory (%d threads)" % threads, "%.1f MB" % rss,
            target=goal("<= %g MB" % rss_limit, rss <= rss_limit))
        row("  wake-ups (context switches of all threads) a second", "%.0f /s" % wake,
            target=goal("<= %g /s" % wake_limit, wake <= wake_limit))
    note("memory: the headless figures are the tour's peak resident set (time -v) and its "
         "context switches over its wall time (it runs on the virtual clock as fast as it can); "
         "the window's are the resident set at the end of each interval and the context switches "
         "of all its threads (SDL's audio and event threads included) per second, under Xvfb "
         "with SDL's dummy audio driver.")


# --- output --------------------------------------------------------------------------------------

def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def print_table():
    headers = ("figure", "diskmag instr / time", "peer", "peer instr / time", "time ratio",
               "goal")
    widths = [max(len(str(r[i])) for r in ROWS + [headers]) for i in range(len(headers))]
    line = lambda r: " | ".join(str(v).ljust(w) for v, w in zip(r, widths)).rstrip()
    print(line(headers))
    print("-+-".join("-" * w for w in widths))
    previous = None
    for r in ROWS:
        shown = list(r)
        if r[0] == previous:
            shown[0] = ""
        print(line(shown))
        previous = r[0]
    print()
    print("Notes (what differs between the two sides):")
    for text in NOTES:
        print("- " + text)


def main():
    load_before = load()
    print("cores (nproc): %d; pinned to core %s; rounds per time ratio: %d; instructions by "
          "callgrind; load average (1, 5, 15 min) at the start: %s" %
          (os.cpu_count(), CPU, ROUNDS, load_before), flush=True)
    for step in (module_rendering, timer_handler, check_entries, pictures_in_process, diskmag_only,
                 whole_process, memory_and_wakeups):
        print("measuring: %s ..." % step.__name__, file=sys.stderr, flush=True)
        step()
    print("load average at the end: %s" % load())
    print()
    print_table()


main()
