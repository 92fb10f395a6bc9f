// The page around the program: it chooses the disk (a published one beside the page, the
// built-in demo disk, a folder or a zip chosen or dropped), shows the frames on the canvas in the
// chosen scaling, hands the converter's samples to the sound (page_sound.js), and passes keys
// and the mouse to the program. With ?test in the address it runs the program on the virtual clock and offers
// window.diskmagTest to a test driver; ?pace=fast runs it at the fast pace (as --pace fast).
"use strict";

const diskmagPage = (() => {
  const address = new URLSearchParams(location.search);
  const testMode = address.has("test"), fastPace = address.get("pace") === "fast";
  // The host keys: diskmagKit, generated from the C++ kit (host_keys.h) before this script.
  const { keyActions, volumeStep } = diskmagKit;

  const element = (id) => document.getElementById(id);
  const canvas = element("screen");
  const screenArea = element("screen-area");
  const frameCanvas = document.createElement("canvas");
  const upscaleCanvas = document.createElement("canvas");
  frameCanvas.width = 0;  // no frame yet (a new canvas is 300 wide)
  let pictureRect = { x: 0, y: 0, w: 0, h: 0 };
  let shotNumber = 0;
  let pendingRun = null;
  let programRunning = false;
  const shots = {};
  // When the page's parts were reached (performance.now()), for the benchmarks: the program
  // given its disk, and the first frames presented.
  const timings = { diskGiven: null, presented: [] };
  const keptPresentTimes = 1000;

  // Calls an export of the program with strings as arguments (ccall would wrap the calls made
  // while the program waits in Promises).
  function callWithStrings(name, ...args) {
    const allocated = [];
    const values = args.map((value) => {
      if (typeof value !== "string") return value;
      const size = lengthBytesUTF8(value) + 1;
      const at = Module._malloc(size);
      stringToUTF8(value, at, size);
      allocated.push(at);
      return at;
    });
    try {
      return Module[`_${name}`](...values);
    } finally {
      allocated.forEach((at) => Module._free(at));
    }
  }

  function showMessage(text) {
    element("message").textContent = text;
  }

  // --- Loading, failures ---

  // The indicator over the picture while the program or a disk loads: `done` of `total` bytes
  // (an open-ended bar without a total).
  function showLoading(text, done = null, total = null) {
    const bar = element("loading-progress");
    element("loading").hidden = false;
    element("loading-text").textContent = total ? `${text} ${kilobytes(done)} of ${kilobytes(total)}` : text;
    if (total) {
      bar.max = total;
      bar.value = done;
    } else {
      bar.removeAttribute("value");
    }
  }

  function kilobytes(bytes) {
    return `${Math.round(bytes / 1024).toLocaleString("en")} KB`;
  }

  function hideLoading() {
    element("loading").hidden = true;
  }

  // A failure over the picture: what happened, the program's own last words, and the ways to
  // start again (the disk chosen again while the program still runs, else a reload).
  function showFailure(text, { output = "", programAlive = true } = {}) {
    hideLoading();
    element("failure-text").textContent = text;
    element("program-output").textContent = output.trim();
    element("failure-choose").hidden = !programAlive;
    element("failure").hidden = false;
  }

  function hideFailure() {
    element("failure").hidden = true;
  }

  // An exception out of the page's own calls leaves the program's stack unwound: only a reload
  // starts it again.
  let broken = false;
  function pageFailed(what) {
    if (broken) return;
    broken = true;
    programRunning = false;
    settleRun();
    showFailure(`The page stopped: ${what}`, { programAlive: false });
  }
  window.addEventListener("error", (event) => pageFailed(event.message || String(event.error)));
  window.addEventListener("unhandledrejection", (event) => {
    const reason = event.reason;
    pageFailed(reason instanceof Error ? reason.message : String(reason));
  });

  // A short note of the page's own beside the disk's name (volume, pause).
  function showNote(text) {
    element("note").textContent = text;
  }

  // --- Picture ---

  const scalingModes = ["sharp", "integer", "smooth"];

  // The picture's rectangle on the canvas and the whole factors of its nearest-sampled step, as
  // the window lays it out.
  function layOut(frameWidth, frameHeight, areaWidth, areaHeight) {
    const mode = scalingModes.indexOf(element("scaling").value);
    const at = Module._LayOutPicture(frameWidth, frameHeight, areaWidth, areaHeight, mode) / 4;
    const [x, y, w, h, upscaleX, upscaleY] = Module.HEAP32.subarray(at, at + 6);
    return { x, y, w, h, upscaleX, upscaleY };
  }

  function draw() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(screenArea.clientWidth * ratio));
    const height = Math.max(1, Math.round(screenArea.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const context = canvas.getContext("2d");
    context.fillStyle = "#000";
    context.fillRect(0, 0, width, height);
    if (frameCanvas.width === 0) return;
    const mode = element("scaling").value;
    pictureRect = layOut(frameCanvas.width, frameCanvas.height, width, height);
    const r = pictureRect;
    let source = frameCanvas;
    if (mode === "sharp") {
      // Nearest to whole factors of at least the rectangle, then linear down to it.
      upscaleCanvas.width = frameCanvas.width * r.upscaleX;
      upscaleCanvas.height = frameCanvas.height * r.upscaleY;
      const up = upscaleCanvas.getContext("2d");
      up.imageSmoothingEnabled = false;
      up.drawImage(frameCanvas, 0, 0, upscaleCanvas.width, upscaleCanvas.height);
      source = upscaleCanvas;
    }
    context.imageSmoothingEnabled = mode !== "integer";
    context.imageSmoothingQuality = "high";
    context.drawImage(source, r.x, r.y, r.w, r.h);
  }

  function presentFrame(rgba, width, height) {
    if (timings.presented.length < keptPresentTimes) timings.presented.push(performance.now());
    if (frameCanvas.width !== width || frameCanvas.height !== height) {
      frameCanvas.width = width;
      frameCanvas.height = height;
    }
    const image = new ImageData(new Uint8ClampedArray(rgba), width, height);
    frameCanvas.getContext("2d").putImageData(image, 0, 0);
    draw();
    showScreenText();
  }

  // The screen's text as real text beside the picture (a live region for screen readers,
  // selectable and copyable), changed only when the text changed.
  function showScreenText() {
    const text = UTF8ToString(Module._ScreenText()).trimEnd();
    const layer = element("screen-text");
    if (layer.textContent !== text) layer.textContent = text;
  }

  // The screen's own frame, without the pointer.
  function screenFrame() {
    const at = Module._CurrentFrame();
    const width = Module._FrameWidth(), height = Module._FrameHeight();
    return { width, height, rgba: Module.HEAPU8.slice(at, at + width * height * 4) };
  }

  function download(source) {
    source.toBlob((blob) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = `diskmag-${String(++shotNumber).padStart(3, "0")}.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, "image/png");
  }

  // As the page shows it: the picture's rectangle of the canvas.
  function downloadScreenshot() {
    if (frameCanvas.width === 0) return;
    const r = pictureRect, shot = document.createElement("canvas");
    shot.width = r.w;
    shot.height = r.h;
    shot.getContext("2d").drawImage(canvas, r.x, r.y, r.w, r.h, 0, 0, r.w, r.h);
    download(shot);
  }

  function downloadRawScreenshot() {
    if (frameCanvas.width === 0) return;
    const frame = screenFrame(), shot = document.createElement("canvas");
    shot.width = frame.width;
    shot.height = frame.height;
    shot.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(frame.rgba), frame.width, frame.height), 0, 0);
    download(shot);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      screenArea.requestFullscreen().catch(() => showMessage("Fullscreen was refused."));
    }
  }

  // --- Sound (page_sound.js) ---

  function startAudio() {
    if (!testMode) diskmagSound.start();
  }

  document.addEventListener("visibilitychange", wakeProgram);

  // --- Input ---

  // The program's sleep, which input on the page ends early.
  let wake = null;
  function sleepOrInput(ms, resolve) {
    const timer = setTimeout(() => {
      wake = null;
      resolve();
    }, ms);
    wake = () => {
      clearTimeout(timer);
      wake = null;
      resolve();
    };
  }
  function wakeProgram() {
    if (wake) wake();
  }

  // A key for a control of the page: typing in a field or a list, Enter and Space on a button.
  function typingInPageControl(event) {
    const target = event.target;
    if (target instanceof HTMLButtonElement) return event.key === "Enter" || event.key === " ";
    return target instanceof HTMLInputElement || target instanceof HTMLSelectElement || target.isContentEditable;
  }

  // The browser's own keys, which never reach the program: Tab and Shift+Tab (focus), F5, F6
  // and F7, the Ctrl and Meta shortcuts (Ctrl+R, Ctrl+L, Ctrl+W, Ctrl+F, Ctrl+Tab, Ctrl+PgUp …)
  // and Alt+arrows (history). Ctrl+Pause stays the program's Ctrl-Break; AltGr typing stays its.
  function browserKey(event) {
    if (["Tab", "F5", "F6", "F7"].includes(event.key)) return true;
    if (event.getModifierState && event.getModifierState("AltGraph")) return false;
    if ((event.ctrlKey || event.metaKey) && !["Pause", "Cancel"].includes(event.key)) return true;
    return event.altKey && ["ArrowLeft", "ArrowRight", "Home"].includes(event.key);
  }

  // Keys: the page's own (F1, Pause, F8–F12) wherever the focus is but in a control; the
  // program's only while the canvas has focus.
  document.addEventListener("keydown", (event) => {
    startAudio();
    if (typingInPageControl(event) || !Module.calledRun || broken || browserKey(event)) return;
    if (["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock", "NumLock"].includes(event.key)) return;
    const toProgram = document.activeElement === canvas;
    const action = callWithStrings("KeyDown", event.code, event.key, +event.ctrlKey, +event.altKey,
      +event.shiftKey, +toProgram);
    if (action === keyActions.none || (!toProgram && !pageKeyActions().has(action))) return;
    event.preventDefault();
    wakeProgram();
    const pageActions = {
      [keyActions.keyHelp]: () => { element("key-help").open = !element("key-help").open; },
      [keyActions.pause]: () => showNote(Module._TogglePause() ? "Paused (Pause goes on)" : ""),
      [keyActions.mute]: () => showNote(diskmagSound.toggleMute()),
      [keyActions.volumeDown]: () => showNote(diskmagSound.changeVolume(-volumeStep)),
      [keyActions.volumeUp]: () => showNote(diskmagSound.changeVolume(volumeStep)),
      [keyActions.toggleFullscreen]: toggleFullscreen,
      [keyActions.screenshot]: downloadScreenshot,
      [keyActions.rawScreenshot]: downloadRawScreenshot,
    };
    if (pageActions[action]) pageActions[action]();
  });

  function pageKeyActions() {
    return new Set([keyActions.keyHelp, keyActions.pause, keyActions.mute, keyActions.volumeDown,
      keyActions.volumeUp, keyActions.toggleFullscreen, keyActions.screenshot, keyActions.rawScreenshot]);
  }

  // The touch row: the keys the program reads, for a device without a keyboard.
  const touchKeys = { Escape: "Escape", ArrowUp: "ArrowUp", ArrowDown: "ArrowDown", ArrowLeft: "ArrowLeft",
    ArrowRight: "ArrowRight", PageUp: "PageUp", PageDown: "PageDown", Enter: "Enter" };
  for (const button of element("touch-keys").querySelectorAll("button")) {
    button.addEventListener("click", () => {
      if (!Module.calledRun || broken) return;
      const code = button.dataset.code;
      callWithStrings("KeyDown", code, touchKeys[code], 0, 0, 0, 1);
      wakeProgram();
    });
  }
  const coarsePointer = matchMedia("(pointer: coarse)");
  function showTouchKeys() {
    element("touch-keys").hidden = !(coarsePointer.matches || navigator.maxTouchPoints > 0);
  }
  coarsePointer.addEventListener("change", showTouchKeys);
  showTouchKeys();
  showLoading("Starting the program …");

  function framePoint(event) {
    const bounds = canvas.getBoundingClientRect();
    const ratio = canvas.width / Math.max(1, bounds.width);
    const r = pictureRect;
    const x = ((event.clientX - bounds.left) * ratio - r.x) * frameCanvas.width / Math.max(1, r.w);
    const y = ((event.clientY - bounds.top) * ratio - r.y) * frameCanvas.height / Math.max(1, r.h);
    return {
      x: Math.min(frameCanvas.width - 1, Math.max(0, Math.floor(x))),
      y: Math.min(frameCanvas.height - 1, Math.max(0, Math.floor(y))),
    };
  }

  canvas.addEventListener("mousemove", (event) => {
    if (!Module.calledRun || frameCanvas.width === 0) return;
    const point = framePoint(event);
    Module._MouseMove(point.x, point.y);
    wakeProgram();
  });
  for (const [type, down] of [["mousedown", 1], ["mouseup", 0]]) {
    canvas.addEventListener(type, (event) => {
      startAudio();
      if (!Module.calledRun || event.button > 2 || event.button === 1) return;
      event.preventDefault();
      canvas.focus();
      const point = framePoint(event);
      Module._MouseMove(point.x, point.y);
      Module._MouseButton(event.button === 2 ? 1 : 0, down);
      wakeProgram();
    });
  }
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());
  // The picture is laid out again whenever its area changes size (the window, fullscreen, a
  // message line that wraps), and when the pixel ratio changes (zoom).
  new ResizeObserver(draw).observe(screenArea);
  window.addEventListener("resize", draw);
  element("scaling").addEventListener("change", draw);
  element("fullscreen").addEventListener("click", toggleFullscreen);
  element("screenshot").addEventListener("click", downloadScreenshot);

  // --- Disks ---

  // Which folder of a zip is the disk, by the archive rule the program holds, from the zip's
  // names (folders end in "/"): the prefix of the disk's paths ("" for the root).
  function archiveDiskPrefix(names) {
    Module._ZipListingBegin();
    for (const name of names) {
      const folder = name.endsWith("/");
      callWithStrings("ZipListingAdd", folder ? name.slice(0, -1) : name, folder ? 1 : 0);
    }
    const [folder, ...several] = UTF8ToString(Module._ZipDiskFolder()).split("\n");
    if (several.length > 0) {
      throw new Error(`it holds several disks (${several.map((f) => `${f}/`).join(", ")}); unpack the one to read`);
    }
    return folder === "" ? "" : `${folder}/`;
  }

  function underPrefix(entries, prefix) {
    return entries.filter((e) => e.path.startsWith(prefix)).map((e) => ({ ...e, path: e.path.slice(prefix.length) }));
  }

  // The page as a disk starts: its name in the title, the chooser and any failure closed, the
  // keys to the canvas.
  function diskStarted(name) {
    programRunning = true;
    wakeProgram();
    element("disk-name").textContent = name;
    document.title = `diskmag — ${name}`;
    showMessage("");
    hideLoading();
    hideFailure();
    openChooser(false);
    canvas.focus();
  }

  // A file of a disk for the program: its path in the disk, its size, and read(take), which
  // hands its bytes to take(chunk) in order as they come.
  function heldFile(path, bytes) {
    return { path, size: bytes.length, read: async (take) => take(bytes) };
  }

  function fileOnDisk(path, file) {
    return { path, size: file.size, read: (take) => diskmagZip.readBlob(file, take) };
  }

  // Disks are handed over in turns: a disk chosen while another is still being read ends that
  // one's turn, and its reading stops at its next chunk.
  let diskTurn = 0;
  class Superseded extends Error {}

  // Hands the files to the program, each chunk written straight into the disk's own storage as
  // it comes (nothing of the disk is held by the page meanwhile), then runs the disk.
  async function useDisk(name, files, turn = ++diskTurn) {
    const ownTurn = () => {
      if (turn !== diskTurn) throw new Superseded();
    };
    ownTurn();
    timings.diskGiven = performance.now();
    const total = files.reduce((sum, file) => sum + file.size, 0);
    let done = 0;
    Module._DiskBegin();
    try {
      for (const file of files) {
        ownTurn();
        const at = callWithStrings("DiskAddFile", file.path, file.size);
        let written = 0;
        await file.read((chunk) => {
          ownTurn();
          if (written + chunk.length > file.size) throw new Error(`${file.path} grew while it was read`);
          Module.HEAPU8.set(chunk, at + written);  // HEAPU8 read now: the memory may have grown
          written += chunk.length;
          done += chunk.length;
          showLoading(`Reading ${name} …`, done, total);
        });
        if (written !== file.size) throw new Error(`${file.path} shrank while it was read`);
      }
      ownTurn();
    } catch (error) {
      if (turn === diskTurn) Module._DiskBegin();  // what was handed over is let go
      throw error;
    }
    const refusal = UTF8ToString(Module._DiskUse());
    if (refusal) throw new Error(refusal);
    diskStarted(UTF8ToString(Module._DiskLabel()) || name);  // a disk image's volume label names it
  }

  // The demo disk: inside the one-file page, else a script beside the page, loaded when asked for.
  async function useDemoDisk() {
    try {
      if (!diskmagEmbedded.demoDisk) {
        showLoading("Loading the demo disk …");
        await loadScript("demo-disk.js");
      }
      await useDisk("Demo", Object.entries(diskmagEmbedded.demoDisk).map(([path, text]) => heldFile(path, base64Bytes(text))));
    } catch (error) {
      if (!(error instanceof Superseded)) showFailure(`The demo disk cannot be loaded: ${error.message}.`);
    }
  }

  // A name stored without the zip's UTF-8 flag, read by the archive rule the program holds.
  function zipName(bytes) {
    const at = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, at);
    try {
      return UTF8ToString(Module._ZipEntryName(at, bytes.length));
    } finally {
      Module._free(at);
    }
  }

  // A disk of more than this in all is refused: the page's memory would not hold it.
  const diskLimitBytes = () => Module._PageDiskLimitBytes();
  const tooLarge = () => new Error(`it holds more than ${diskLimitBytes() / 2 ** 20} MB`);

  // The zip's disk: its entries under the disk's folder, each read from the zip when it is
  // handed over. A name listed twice is its last entry.
  async function readZip(file) {
    const entries = new Map();
    for (const entry of await diskmagZip.listEntries(file, zipName)) entries.set(entry.name, entry);
    const prefix = archiveDiskPrefix([...entries.keys()]);
    const files = [], leftOut = [];
    let total = 0;
    for (const entry of entries.values()) {
      if (entry.folder || !entry.name.startsWith(prefix)) continue;
      // An entry the archive rules refuse (too large, or an archive bomb) is left out unread.
      if (UTF8ToString(Module._ZipEntryRefusal(entry.size, entry.packedSize)) !== "") {
        leftOut.push(entry.name);
        continue;
      }
      total += entry.size;
      if (total > diskLimitBytes()) throw tooLarge();
      files.push({ path: entry.name.slice(prefix.length), size: entry.size,
        read: (take) => diskmagZip.readEntry(file, entry, take) });
    }
    return { files, leftOut };
  }

  // A file chosen or dropped: a disk image by its content (the program's own probe, which reads
  // no further than the file's first sectors), else a zip.
  const probeBytes = 65536;
  async function readFile(file) {
    const start = new Uint8Array(await file.slice(0, probeBytes).arrayBuffer());
    const at = Module._malloc(Math.max(1, start.length));
    Module.HEAPU8.set(start, at);
    const image = Module._IsDiskImage(at, start.length, file.size);
    Module._free(at);
    if (!image) return readZip(file);
    if (file.size > diskLimitBytes()) throw tooLarge();
    return { files: [fileOnDisk(file.name, file)], leftOut: [] };
  }

  // The chosen folder is the disk: its own name leads every path.
  async function readFolder(fileList) {
    let total = 0;
    const files = fileList.map((file) => {
      total += file.size;
      if (total > diskLimitBytes()) throw tooLarge();
      return fileOnDisk(file.webkitRelativePath || file.name, file);
    });
    const top = files.length > 0 && files[0].path.includes("/") ? `${files[0].path.split("/")[0]}/` : "";
    return { files: underPrefix(files, top), leftOut: [] };
  }

  async function choose(name, readDisk) {
    const turn = ++diskTurn;
    showMessage(`Reading ${name} …`);
    try {
      const disk = await readDisk();
      await useDisk(name, disk.files, turn);
      if (disk.leftOut.length > 0) showMessage(`Left out of ${name}, too large to read: ${disk.leftOut.join(", ")}.`);
    } catch (error) {
      if (error instanceof Superseded) return;
      hideLoading();
      showMessage(`${name} is not a disk: ${error.message}.`);
    }
  }

  function openChooser(open) {
    element("chooser").classList.toggle("open", open);
    element("choose").setAttribute("aria-expanded", String(open));
  }

  element("choose").addEventListener("click", () => openChooser(!element("chooser").classList.contains("open")));
  element("choose-zip").addEventListener("click", () => element("zip-input").click());
  element("choose-folder").addEventListener("click", () => element("folder-input").click());
  element("failure-choose").addEventListener("click", () => {
    hideFailure();
    openChooser(true);
    element("choose-zip").focus();
  });
  element("reload").addEventListener("click", () => location.reload());
  element("demo-disk").addEventListener("click", useDemoDisk);
  element("zip-input").addEventListener("change", (event) => {
    const file = event.target.files[0];
    if (file) choose(file.name, () => readFile(file));
    event.target.value = "";
  });
  element("folder-input").addEventListener("change", (event) => {
    const files = Array.from(event.target.files);
    if (files.length > 0) choose((files[0].webkitRelativePath || "").split("/")[0] || "folder", () => readFolder(files));
    event.target.value = "";
  });
  // A file dragged over the page lights the picture's edge up.
  let dragDepth = 0;
  function markDragging(change) {
    dragDepth = change === 0 ? 0 : Math.max(0, dragDepth + change);
    screenArea.classList.toggle("dragging", dragDepth > 0);
  }
  document.addEventListener("dragenter", () => markDragging(1));
  document.addEventListener("dragleave", () => markDragging(-1));
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    markDragging(0);
    const file = event.dataTransfer.files[0];
    if (file) choose(file.name, () => readFile(file));
  });

  // A published page (publish.py names its disk in the page) has its disk beside it: disk.json
  // lists the files of disk/ and their bytes in all. A collection's one page is given the list
  // of the issue to run (?disk=../ISSUE/disk.json, on the page's own server), its disk/ beside it.
  const publishedTitle = document.querySelector('meta[name="diskmag-published"]')?.content || "";
  const diskList = new URL(address.get("disk") || "disk.json", location.href);

  async function publishedDisk() {
    if (diskList.origin !== location.origin) throw new Error(`${diskList} is on another server`);
    const response = await fetch(diskList, { cache: "no-cache" });
    if (!response.ok) throw new Error(`disk.json cannot be fetched (${response.status})`);
    const list = await response.json();
    let done = 0;
    showLoading("Loading the disk …", done, list.bytes);
    const files = await Promise.all(list.files.map(async (path) => {
      const file = await fetch(new URL(`disk/${path.split("/").map(encodeURIComponent).join("/")}`, diskList));
      if (!file.ok) throw new Error(`disk/${path} cannot be fetched (${file.status})`);
      const bytes = new Uint8Array(await file.arrayBuffer());
      done += bytes.length;
      showLoading("Loading the disk …", done, list.bytes);
      return heldFile(path, bytes);
    }));
    return { name: list.title || publishedTitle, files };
  }

  // Opened from the local disk, a published page cannot read the files beside it: it says so
  // and offers the disk's folder to choose.
  function askForPublishedFolder() {
    showFailure(`This page is the published disk ${publishedTitle}. Opened from the local disk, the ` +
      "browser does not let it read the disk beside it: choose the folder disk beside this page, " +
      "or serve the page's folder with a web server.");
    element("failure-choose").textContent = "Choose the disk folder";
  }

  function enableControls() {
    for (const id of ["choose", "fullscreen", "screenshot"]) element(id).disabled = false;
  }

  async function start() {
    element("host-keys").textContent = UTF8ToString(Module._HostKeysText());
    if (testMode) window.diskmagTest = testInterface();
    enableControls();
    if (!publishedTitle && diskmagEmbedded.demoDisk) {
      useDemoDisk();
    } else if (!publishedTitle) {
      hideLoading();
      openChooser(true);
      showMessage("Choose a disk: a zip file, a disk image or a folder, or the demo disk.");
    } else if (location.protocol === "file:") {
      askForPublishedFolder();
    } else {
      try {
        const published = await publishedFetch;
        await useDisk(published.name, published.files);
      } catch (error) {
        if (!(error instanceof Superseded)) showFailure(`The published disk ${publishedTitle} cannot be read: ${error.message}.`);
      }
    }
  }

  // --- The program's wasm ---

  function base64Bytes(text) {
    const raw = atob(text), bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i += 1) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  function loadScript(name) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = name;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`${name} cannot be loaded`));
      document.head.append(script);
    });
  }

  // The wasm of the one-file page is inside it; a served page compiles diskmag.wasm while it
  // streams in, counting its bytes; opened from the local disk it loads the wasm as a script.
  async function compileProgram(imports) {
    if (!diskmagEmbedded.wasm && location.protocol === "file:") await loadScript("diskmag.wasm.js");
    if (diskmagEmbedded.wasm) {
      const bytes = base64Bytes(diskmagEmbedded.wasm);
      delete diskmagEmbedded.wasm;
      return WebAssembly.instantiate(bytes, imports);
    }
    const response = await fetch("diskmag.wasm");
    if (!response.ok) throw new Error(`diskmag.wasm cannot be fetched (${response.status})`);
    const total = Number(response.headers.get("Content-Length")) || null;
    let done = 0;
    const counting = new TransformStream({
      transform(chunk, controller) {
        done += chunk.length;
        showLoading("Loading the program …", done, total);
        controller.enqueue(chunk);
      },
    });
    const counted = new Response(response.body.pipeThrough(counting), { headers: { "Content-Type": "application/wasm" } });
    return WebAssembly.instantiateStreaming(counted, imports);
  }

  function instantiateProgram(imports, ready) {
    compileProgram(imports).then(
      (result) => ready(result.instance, result.module),
      (error) => pageFailed(`the program cannot be started (${error.message})`));
    return {};
  }

  // --- Test mode ---

  function testInterface() {
    return {
      run(scriptText) {
        if (pendingRun) return Promise.reject(new Error("a script is still running"));
        if (!programRunning) return Promise.reject(new Error("the program has ended; choose a disk"));
        const refusal = UTF8ToString(callWithStrings("TestRun", scriptText));
        if (refusal) return Promise.reject(new Error(refusal));
        const running = new Promise((resolve) => { pendingRun = resolve; });
        wakeProgram();
        return running;
      },
      frame: screenFrame,
      machineMs() {
        return Module._MachineMs();
      },
      converterBytes() {
        const at = Module._TestConverterBytes();
        return Module.HEAPU8.slice(at, at + Module._TestReadingSize());
      },
      shots,
    };
  }

  function settleRun() {
    const resolve = pendingRun;
    pendingRun = null;
    if (resolve) resolve();
  }

  // A published disk is fetched while the program compiles.
  const publishedFetch = publishedTitle && location.protocol !== "file:" ? publishedDisk() : null;
  publishedFetch?.catch(() => {});  // its failure is shown when the program starts

  return {
    testMode,
    fastPace,
    start,
    presentFrame,
    playSamples: diskmagSound.play,
    sleepOrInput,
    keepShot(name, rgba, width, height) {
      shots[name] = { width, height, rgba };
    },
    pictureRect: () => ({ ...pictureRect }),
    frame: screenFrame,
    machineMs: () => Module._MachineMs(),
    cardOutputResponse: diskmagSound.cardOutputResponse,
    timings,
    scriptFinished: settleRun,
    // The program stopped by itself, leaving `output` (its console's last lines and the run-time
    // error line): shown with a way to start again when it stopped with an error.
    programEnded(exitCode, output) {
      programRunning = false;
      settleRun();
      if (exitCode === 0) {
        const words = output.trim() ? ` Its last words: ${output.trim().replace(/\s*\n\s*/g, " / ")}.` : "";
        showMessage(`The magazine ended (exit code ${exitCode}).${words} Choose a disk to read again.`);
      } else {
        showFailure(`The magazine ended (exit code ${exitCode}).`, { output });
      }
    },
    showLoading,
    instantiateProgram,
    failed: pageFailed,
  };
})();

if (typeof WebAssembly !== "object") {
  diskmagPage.failed("this browser runs no WebAssembly, which the magazine's program needs");
}

var Module = {
  onRuntimeInitialized() {
    diskmagPage.start();
  },
  instantiateWasm: diskmagPage.instantiateProgram,
  onAbort(what) {
    diskmagPage.failed(`the program could not go on (${what})`);
  },
  print(text) {
    console.log(text);
  },
  printErr(text) {
    console.warn(text);
  },
};
