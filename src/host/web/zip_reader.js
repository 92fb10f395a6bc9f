// The page's zip reader. It reads the zip's directory from the end of the file and each entry
// from the file only when it is asked for, unpacked by the browser's own DecompressionStream and
// handed on in chunks as they come: neither the zip nor a whole entry is ever held by the page's
// script (readBlob reads any file so). Stored and deflated entries; zip64 sizes and offsets;
// bytes before the zip (a self-extracting archive); the Unicode path field of names stored
// without the UTF-8 flag.
"use strict";

const diskmagZip = (() => {
  const endSignature = 0x06054b50, zip64EndSignature = 0x06064b50, zip64LocatorSignature = 0x07064b50;
  const centralSignature = 0x02014b50, localSignature = 0x04034b50;
  const endBytes = 22, zip64LocatorBytes = 20, zip64EndBytes = 56, centralBytes = 46, localBytes = 30;
  const longestComment = 0xffff;
  const utf8Flag = 0x800, encryptedFlag = 0x1, folderAttribute = 0x10;
  const zip64Field = 0x0001, unicodePathField = 0x7075;
  const stored = 0, deflated = 8;

  class ZipError extends Error {}

  async function view(file, from, count) {
    const bytes = new Uint8Array(await file.slice(from, from + count).arrayBuffer());
    if (bytes.length !== count) throw new ZipError("it ends early");
    return new DataView(bytes.buffer);
  }

  function bytesOf(data, from, count) {
    return new Uint8Array(data.buffer, data.byteOffset + from, count);
  }

  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n += 1) {
      let c = n;
      for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c;
    }
    return table;
  })();

  // The running CRC-32 (start with 0) after `bytes`.
  function crc32(crc, bytes) {
    let c = ~crc;
    for (let i = 0; i < bytes.length; i += 1) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return ~c >>> 0;
  }

  // The end record: where the directory is and how many entries it lists; its own place in the
  // file tells how many bytes stand before the zip.
  async function findDirectory(file) {
    const tailStart = Math.max(0, file.size - endBytes - longestComment);
    const tail = await view(file, tailStart, file.size - tailStart);
    let at = tail.byteLength - endBytes;
    while (at >= 0 && tail.getUint32(at, true) !== endSignature) at -= 1;
    if (at < 0) throw new ZipError("it has no zip directory at its end");
    const endAt = tailStart + at;
    let count = tail.getUint16(at + 10, true), size = tail.getUint32(at + 12, true);
    let offset = tail.getUint32(at + 16, true), recordsAt = endAt;
    if (at >= zip64LocatorBytes && tail.getUint32(at - zip64LocatorBytes, true) === zip64LocatorSignature) {
      // The zip64 end record: where the locator says (bytes before the zip not counted), else
      // right before the locator.
      const locatorAt = endAt - zip64LocatorBytes;
      const stated = Number(tail.getBigUint64(at - zip64LocatorBytes + 8, true));
      for (const recordAt of [stated, locatorAt - zip64EndBytes]) {
        if (recordAt < 0 || recordAt + zip64EndBytes > locatorAt) continue;
        const record = await view(file, recordAt, zip64EndBytes);
        if (record.getUint32(0, true) !== zip64EndSignature) continue;
        count = Number(record.getBigUint64(32, true));
        size = Number(record.getBigUint64(40, true));
        offset = Number(record.getBigUint64(48, true));
        recordsAt = recordAt;
        break;
      }
    }
    const before = recordsAt - (offset + size);
    if (before < 0) throw new ZipError("its directory lies beyond its end");
    return { count, size, offset: offset + before, before };
  }

  // The 64-bit values of an entry's zip64 field, for those of its 32-bit fields that are full.
  function applyZip64(extra, entry) {
    const field = extra.get(zip64Field);
    let at = 0;
    for (const name of ["size", "packedSize", "localOffset"]) {
      if (entry[name] !== 0xffffffff) continue;
      if (!field || at + 8 > field.byteLength) throw new ZipError(`the entry ${entry.name} lacks its zip64 sizes`);
      entry[name] = Number(field.getBigUint64(at, true));
      at += 8;
    }
  }

  function extraFields(data, from, count) {
    const fields = new Map();
    for (let at = from; at + 4 <= from + count;) {
      const id = data.getUint16(at, true), length = data.getUint16(at + 2, true);
      if (at + 4 + length > from + count) break;
      fields.set(id, new DataView(data.buffer, data.byteOffset + at + 4, length));
      at += 4 + length;
    }
    return fields;
  }

  // A name stored without the UTF-8 flag: its Unicode path field when that belongs to these very
  // bytes, else `decodeName` (the archive rule for such names).
  function entryName(nameBytes, flags, extra, decodeName) {
    if (flags & utf8Flag) return new TextDecoder().decode(nameBytes);
    const unicode = extra.get(unicodePathField);
    if (unicode && unicode.byteLength > 5 && unicode.getUint8(0) === 1 &&
        unicode.getUint32(1, true) === crc32(0, nameBytes)) {
      return new TextDecoder().decode(bytesOf(unicode, 5, unicode.byteLength - 5));
    }
    return decodeName(nameBytes);
  }

  // The zip's entries as listed in its directory: name, folder, size, packedSize and what
  // reading needs. `decodeName(bytes)` reads a name stored without the UTF-8 flag.
  async function listEntries(file, decodeName) {
    let directory;
    try {
      directory = await findDirectory(file);
    } catch (error) {
      if (error instanceof ZipError) throw new Error(`it cannot be read as a zip (${error.message})`);
      throw error;
    }
    const data = await view(file, directory.offset, directory.size);
    const entries = [];
    for (let at = 0, n = 0; n < directory.count; n += 1) {
      if (at + centralBytes > data.byteLength || data.getUint32(at, true) !== centralSignature) {
        throw new Error("it cannot be read as a zip (its directory is damaged)");
      }
      const nameLength = data.getUint16(at + 28, true), extraLength = data.getUint16(at + 30, true);
      const commentLength = data.getUint16(at + 32, true), flags = data.getUint16(at + 8, true);
      const extra = extraFields(data, at + centralBytes + nameLength, extraLength);
      const name = entryName(bytesOf(data, at + centralBytes, nameLength), flags, extra, decodeName);
      const entry = {
        name,
        folder: name.endsWith("/") || (data.getUint32(at + 38, true) & folderAttribute) !== 0,
        method: data.getUint16(at + 10, true),
        encrypted: (flags & encryptedFlag) !== 0,
        crc: data.getUint32(at + 16, true),
        packedSize: data.getUint32(at + 20, true),
        size: data.getUint32(at + 24, true),
        localOffset: data.getUint32(at + 42, true),
      };
      applyZip64(extra, entry);
      entry.localOffset += directory.before;
      if (entry.folder && !entry.name.endsWith("/")) entry.name += "/";
      entries.push(entry);
      at += centralBytes + nameLength + extraLength + commentLength;
    }
    return entries;
  }

  // Reads a blob through one buffer used again and again (the reads make no garbage), handing
  // each part read to `take(chunk)`, awaited, which must be done with the chunk when it is.
  const readBufferBytes = 1 << 20;
  async function readBlob(blob, take) {
    const reader = blob.stream().getReader({ mode: "byob" });
    let buffer = new ArrayBuffer(readBufferBytes);
    try {
      for (;;) {
        const { value, done } = await reader.read(new Uint8Array(buffer));
        if (done) return;
        await take(value);
        buffer = value.buffer;
      }
    } catch (error) {
      reader.cancel().catch(() => {});
      throw error;
    }
  }

  // The unpacked bytes of a deflated blob to `take(chunk)` as they come. The unpacker takes in
  // each read part whole before it is read again.
  async function inflate(blob, take) {
    const unpacker = new DecompressionStream("deflate-raw");
    const writer = unpacker.writable.getWriter();
    const feeding = readBlob(blob, (chunk) => writer.write(chunk)).then(() => writer.close());
    const reader = unpacker.readable.getReader();
    const unpacking = (async () => {
      for (;;) {
        const { value, done } = await reader.read();
        if (done) return;
        take(value);
      }
    })();
    try {
      await Promise.all([feeding, unpacking]);
    } catch (error) {
      reader.cancel().catch(() => {});
      writer.abort().catch(() => {});
      throw error;
    }
  }

  // Unpacks an entry, handing its bytes to `take(chunk)` in order as they come; checks its size
  // and checksum. The chunks are the reader's own: `take` copies what it keeps.
  async function readEntry(file, entry, take) {
    const fail = (what) => new Error(`${entry.name} in it ${what}`);
    if (entry.encrypted) throw fail("is encrypted");
    if (entry.method !== stored && entry.method !== deflated) {
      throw fail(`is packed by a method the page cannot unpack (${entry.method})`);
    }
    const local = await view(file, entry.localOffset, localBytes);
    if (local.getUint32(0, true) !== localSignature) throw fail("cannot be found where the zip's directory says");
    const dataAt = entry.localOffset + localBytes + local.getUint16(26, true) + local.getUint16(28, true);
    const packed = file.slice(dataAt, dataAt + entry.packedSize);
    if (packed.size !== entry.packedSize) throw fail("ends early");
    let done = 0, crc = 0;
    const check = (chunk) => {
      if (done + chunk.length > entry.size) throw fail("holds more than the zip's directory says");
      crc = crc32(crc, chunk);
      take(chunk);
      done += chunk.length;
    };
    try {
      await (entry.method === deflated ? inflate(packed, check) : readBlob(packed, check));
    } catch (error) {
      if (error instanceof TypeError) throw fail(`cannot be unpacked (${error.message})`);
      throw error;
    }
    if (done !== entry.size) throw fail("holds less than the zip's directory says");
    if (crc !== entry.crc) throw fail("is damaged (its checksum differs)");
  }

  return { listEntries, readEntry, readBlob };
})();
