#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// orvanta-dwg: reads a DWG drawing (by path, or on standard input) and writes it as DXF on
// standard output, through LibreDWG compiled to WebAssembly. A separate program that
// orvanta-host runs under limits; nothing of it is linked into the host.
// Exit status: 0 converted, 1 the drawing cannot be read (the reason on standard error),
// 2 usage. Run it with `node --liftoff-only`: the optimising compiler costs seconds a file.
//
// With --serve it converts one drawing after another, the package loaded once (a drawing then
// costs about half what a first one does), each drawing with a reader of its own. Each request is a line on standard
// input: the DWG's path, the DXF's path (each as hex of its bytes, so that any name passes),
// and the device and inode the DWG must have, all separated by spaces. Each answer is a line on
// standard output: "ok", or "refused REASON". It ends at the end of its input.
import { closeSync, fstatSync, openSync, readFileSync, writeFileSync, writeSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { dwgToDxf, freshReader, isDwg, loadReaders, Refusal } from './dwg_to_dxf.mjs';

const kUsage = 'usage: orvanta-dwg [DWG-FILE | - | --serve]   (DXF on standard output)';

function fail(status, reason) {
    process.stderr.write(`orvanta-dwg: ${reason}\n`);
    process.exit(status);
}

function writeFailure(error) {
    return error.code === 'ENOSPC' ? 'no space left on the device for the converted drawing'
                                   : `cannot write the DXF: ${error.code ?? error.message}`;
}

function writeAll(bytes) {
    try {
        for (let offset = 0; offset < bytes.length;) {
            offset += writeSync(1, bytes, offset, bytes.length - offset);
        }
    } catch (error) {
        fail(1, writeFailure(error));
    }
}

// Words on one line, whatever the reason held.
function oneLine(text) {
    return String(text).replace(/[\x00-\x1f\x7f]/g, ' ').slice(0, 300);
}

// One request of --serve: the DWG read only when it is the file the host looked at.
async function serveOne(readers, line) {
    const [dwgHex, dxfHex, device, inode] = line.trim().split(' ');
    if (!dwgHex || !dxfHex || !device || !inode) {
        return 'refused the request is not understood';
    }
    let input;
    try {
        const fd = openSync(Buffer.from(dwgHex, 'hex'), 'r');
        try {
            const status = fstatSync(fd, { bigint: true });
            if (`${status.dev}` !== device || `${status.ino}` !== inode) {
                return 'refused the file changed while it was opened';
            }
            input = readFileSync(fd);
        } finally {
            closeSync(fd);
        }
    } catch (error) {
        return `refused cannot read the drawing: ${error.code ?? error.message}`;
    }
    let dxf;
    try {
        dxf = dwgToDxf(await freshReader(readers), input);
    } catch (error) {
        return `refused ${oneLine(error instanceof Refusal ? error.message : error)}`;
    }
    try {
        writeFileSync(Buffer.from(dxfHex, 'hex'), dxf);
    } catch (error) {
        return `refused ${writeFailure(error)}`;
    }
    return 'ok';
}

async function serve() {
    let readers;
    try {
        readers = await loadReaders();
    } catch (error) {
        fail(1, error.message);
    }
    const lines = createInterface({ input: process.stdin, crlfDelay: Infinity });
    for await (const line of lines) {
        writeAll(Buffer.from(`${await serveOne(readers, line)}\n`));
    }
}

async function convertOne(args) {
    if (args.length > 1 || (args.length === 1 && args[0].startsWith('-') && args[0] !== '-')) {
        fail(2, kUsage);
    }
    let input;
    try {
        input = args.length === 0 || args[0] === '-' ? readFileSync(0) : readFileSync(args[0]);
    } catch (error) {
        fail(1, `cannot read ${args[0] ?? 'standard input'}: ${error.code ?? error.message}`);
    }
    try {
        // The version mark is looked at before the reader is started for nothing.
        if (!isDwg(input)) {
            throw new Refusal('not a DWG drawing (no AC10xx version mark)');
        }
        writeAll(dwgToDxf(await freshReader(await loadReaders()), input));
    } catch (error) {
        fail(1, error instanceof Refusal ? error.message : `the DWG cannot be read: ${error}`);
    }
}

const args = process.argv.slice(2);
if (args.length === 1 && args[0] === '--serve') {
    await serve();
} else {
    await convertOne(args);
}
