// SPDX-License-Identifier: GPL-3.0-or-later
// A DXF as its lines, read and written as Latin-1 so that text in any code page passes through
// unchanged, for mends that change a few group values in place.

export function dxfLines(bytes) {
    return bytes.toString('latin1').split('\n');
}

export function dxfBytes(lines) {
    return Buffer.from(lines.join('\n'), 'latin1');
}

// Each group as [code, value, index of its value line], code and value trimmed.
export function* groups(lines) {
    for (let i = 0; i + 1 < lines.length; i += 2) {
        yield [lines[i].trim(), lines[i + 1].trim(), i + 1];
    }
}

// Writes a whole number as a group value line, right-aligned in six places as the DXF's own
// numbers are, keeping the line's carriage return.
export function setNumber(lines, index, value) {
    const end = lines[index].endsWith('\r') ? '\r' : '';
    lines[index] = `${value}`.padStart(6) + end;
}
