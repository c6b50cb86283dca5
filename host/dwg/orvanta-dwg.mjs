#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
// orvanta-dwg: reads a DWG drawing (by path, or on standard input) and writes it as DXF on
// standard output, through LibreDWG compiled to WebAssembly. A separate program that
// orvanta-host runs under limits; nothing of it is linked into the host.
// Exit status: 0 converted, 1 the drawing cannot be read (the reason on standard error),
// 2 usage. Run it with `node --liftoff-only`: the optimising compiler costs seconds a file.
import { readFileSync, writeSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dxfBytes, dxfLines } from './dxf_lines.mjs';
import { mendLayerStates } from './layer_states.mjs';
import { lostKinds, recordLostKinds } from './lost_kinds.mjs';
import { mendViewportStates } from './viewport_states.mjs';

// The DWG object type of a proxy entity.
const kProxyEntityType = 0x1f2;
const kUsage = 'usage: orvanta-dwg [DWG-FILE | -]   (DXF on standard output)';

function fail(status, reason) {
    process.stderr.write(`orvanta-dwg: ${reason}\n`);
    process.exit(status);
}

function readInput(args) {
    if (args.length > 1 || (args.length === 1 && args[0].startsWith('-') && args[0] !== '-')) {
        fail(2, kUsage);
    }
    try {
        return args.length === 0 || args[0] === '-' ? readFileSync(0) : readFileSync(args[0]);
    } catch (error) {
        fail(1, `cannot read ${args[0] ?? 'standard input'}: ${error.code ?? error.message}`);
    }
}

// Every DWG starts with its version mark: "AC10" and two digits from R13 on, "AC1.40" and
// the like before.
function isDwg(bytes) {
    return bytes.length >= 6 && bytes.subarray(0, 3).toString('latin1') === 'AC1';
}

function writeAll(bytes) {
    try {
        for (let offset = 0; offset < bytes.length;) {
            offset += writeSync(1, bytes, offset, bytes.length - offset);
        }
    } catch (error) {
        fail(1, error.code === 'ENOSPC'
            ? 'no space left on the device for the converted drawing'
            : `cannot write the DXF: ${error.code ?? error.message}`);
    }
}

const input = readInput(process.argv.slice(2));
if (!isDwg(input)) {
    fail(1, 'not a DWG drawing (no AC10xx version mark)');
}
// The module reports what it passes over on the console; only our reason goes to stderr.
for (const method of ['log', 'warn', 'info', 'debug', 'error']) {
    console[method] = () => {};
}
let LibreDwg;
let Dwg_File_Type;
try {
    ({ LibreDwg, Dwg_File_Type } = await import('@mlightcad/libredwg-web'));
} catch {
    fail(1, 'the DWG reader, the npm package @mlightcad/libredwg-web, is not installed');
}
const wasmDir = fileURLToPath(
    new URL('./node_modules/@mlightcad/libredwg-web/wasm/', import.meta.url));
let libredwg;
try {
    libredwg = await LibreDwg.create(wasmDir);
} catch (error) {
    fail(1, `the DWG reader cannot start: ${error.message}`);
}
const content = input.buffer.slice(input.byteOffset, input.byteOffset + input.byteLength);
let dxf;
let layers;
let classes = [];
let proxies = 0;
try {
    dxf = libredwg.dwg_write_dxf(content);
    // Layer states as the drawing records them: this build writes every layer as off.
    const data = libredwg.dwg_read_data(content, Dwg_File_Type.DWG);
    if (data !== undefined) {
        layers = libredwg.convert(data).tables.LAYER.entries.map(
            (layer) => ({ name: layer.name, off: Boolean(layer.off) }));
        // What the DXF writer will pass over: entities of the drawing's own classes, proxies.
        for (let i = 0; i < libredwg.dwg_get_num_classes(data); ++i) {
            classes.push(libredwg.dwg_get_class(data, i));
        }
        proxies = libredwg.dwg_getall_entity_by_type(data, kProxyEntityType).length;
        libredwg.dwg_free(data);
    }
} catch (error) {
    fail(1, `the DWG cannot be read: ${error.message ?? error}`);
}
if (!dxf || dxf.length === 0) {
    fail(1, 'the DWG cannot be read: it is damaged or of a kind the reader does not know');
}
// Both mends change values in place on the lines, read and written once.
const lines = dxfLines(Buffer.from(dxf.buffer, dxf.byteOffset, dxf.length));
if (layers) {
    mendLayerStates(lines, layers);
}
mendViewportStates(lines);
recordLostKinds(lines, lostKinds(classes, proxies, lines));
writeAll(dxfBytes(lines));
