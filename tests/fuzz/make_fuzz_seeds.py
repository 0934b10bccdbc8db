#!/usr/bin/env python3
"""Writes the seeds of the harnesses that take parts of an archive into OUT,
from the Zip reader's fixtures in ZIP_FIXTURES and from code:

zip_directory/  the small fixture archives whole (their data hardly matters
                to the directory harness, and small inputs mutate faster);
deflate64/      small Deflate and Deflate64 streams, each after its decoded
                size as three little-endian bytes: the fixtures' small
                entries, streams of short samples at every zlib strategy, a
                7z Deflate64 stream that reaches back past 32 KiB, and a
                fixed-code stream of the longest matches;
7z_header/      small 7z archives with crafted headers: valid ones of one
                stored entry and ones declaring 10^8 pack streams, folders,
                unpack streams or files, each plain, packed by LZMA and
                copied.
"""

import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib
import lzma
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "fixtures" / "zip"))
from make_zip_fixtures import BitWriter, fixed_literal, payload_of, seven_zip  # noqa: E402

MAX_DIRECTORY_SEED = 16 << 10
MAX_STREAM = 8 << 10
DEFLATE_METHODS = (8, 9)


def fixture_streams(path):
    raw = path.read_bytes()
    try:
        with zipfile.ZipFile(path) as archive:
            infos = archive.infolist()
    except (zipfile.BadZipFile, NotImplementedError, ValueError):
        return
    # Encrypted entries hold no Deflate stream.
    for info in infos:
        if (info.compress_type not in DEFLATE_METHODS or info.compress_size > MAX_STREAM
                or info.file_size >= 1 << 24 or info.flag_bits & 1):
            continue
        name_length, extra_length = struct.unpack_from("<HH", raw, info.header_offset + 26)
        start = info.header_offset + 30 + name_length + extra_length
        yield info.file_size, raw[start:start + info.compress_size]


def zlib_streams():
    rng = random.Random(23)
    text = b"".join(b"line %d: %s\n" % (i, b"ab" * (i % 7)) for i in range(120))
    samples = [text, rng.randbytes(600), b"\0" * 3000, text[:200] + rng.randbytes(100) + text]
    for sample in samples:
        for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED, zlib.Z_HUFFMAN_ONLY,
                         zlib.Z_RLE, zlib.Z_FIXED):
            compressor = zlib.compressobj(9, zlib.DEFLATED, -15, 9, strategy)
            yield len(sample), compressor.compress(sample) + compressor.flush()


def far_match_stream(work):
    """7z's Deflate64 of a block repeated 40 000 bytes later: dynamic codes
    and a distance code only Deflate64 has."""
    rng = random.Random(64)
    block = rng.randbytes(700)
    data = block + b"\0" * 40000 + block
    (work / "far.bin").write_bytes(data)
    archive = work / "far.zip"
    subprocess.run([seven_zip(), "a", "-tzip", "-bd", "-mm=Deflate64", "-mx=9", str(archive),
                    "far.bin"], cwd=work, check=True, stdout=subprocess.DEVNULL)
    return len(data), payload_of(archive, "far.bin")


def long_match_stream():
    """A fixed-code block: three literals, then matches of length code 285
    and of distance codes 30 and 31."""
    writer = BitWriter()
    writer.write(1, 1)
    writer.write(1, 2)
    data = bytearray(b"xyz")
    for byte in data:
        fixed_literal(writer, byte)
    for length, distance, code, extra in [(65538, 3, 0, 0), (20, 49153, 31, 0),
                                          (20, 32769 + 5, 30, 5)]:
        fixed_literal(writer, 285)
        writer.write(length - 3, 16)
        writer.write_code(code, 5)
        writer.write(extra, 14)
        for _ in range(length):
            data.append(data[-distance])
    fixed_literal(writer, 256)
    return len(data), writer.data()


SEVEN_ZIP_PAGE = b"page!"
HUNDRED_MILLION = 100_000_000


def sz_number(value):
    """7z's variable-length number, in its longest form above 0x7f."""
    return bytes([value]) if value < 0x80 else b"\xff" + value.to_bytes(8, "little")


def sz_header(pack_streams=1, folders=1, streams=1, sizes=False, files=1):
    """A header of one stored entry "a.jpg" with the counts given."""
    page = len(SEVEN_ZIP_PAGE)
    out = b"\x01\x04\x06" + sz_number(0) + sz_number(pack_streams) + b"\x09"
    out += sz_number(page) + b"\x00\x07\x0b" + sz_number(folders)
    out += b"\x00\x01\x01\x00\x0c" + sz_number(page) + b"\x00\x08"
    if streams != 1:
        out += b"\x0d" + sz_number(streams)
    if sizes:
        out += b"\x09" + sz_number(page)
    name = "a.jpg\0".encode("utf-16-le")
    out += b"\x00\x00\x05" + sz_number(files) + b"\x11" + sz_number(1 + len(name))
    return out + b"\x00" + name + b"\x00\x00"


def sz_archive(packed, following):
    tail = struct.pack("<QQI", len(packed), len(following), zlib.crc32(following))
    return b"7z\xbc\xaf\x27\x1c\x00\x04" + struct.pack("<I", zlib.crc32(tail)) + tail + \
        packed + following


def sz_encoded(header, packed, coder):
    """An encoded header pointing at `packed` after the page."""
    following = b"\x17\x06" + sz_number(len(SEVEN_ZIP_PAGE)) + b"\x01\x09"
    following += sz_number(len(packed)) + b"\x00\x07\x0b\x01\x00\x01" + coder + b"\x0c"
    following += sz_number(len(header)) + b"\x00\x00"
    return sz_archive(SEVEN_ZIP_PAGE + packed, following)


def sevenz_header_seeds():
    filters = [{"id": lzma.FILTER_LZMA1, "preset": 1}]
    properties = lzma._encode_filter_properties(filters[0])  # noqa: SLF001
    lzma_coder = b"\x23\x03\x01\x01" + bytes([len(properties)]) + properties
    cases = {"valid": {}, "two_streams": {"streams": 2, "sizes": True},
             "streams": {"streams": HUNDRED_MILLION},
             "streams_sized": {"streams": HUNDRED_MILLION, "sizes": True},
             "folders": {"folders": HUNDRED_MILLION},
             "pack_streams": {"pack_streams": HUNDRED_MILLION},
             "files": {"files": HUNDRED_MILLION}}
    for name, counts in cases.items():
        header = sz_header(**counts)
        packed = lzma.compress(header, format=lzma.FORMAT_RAW, filters=filters)
        yield name + ".plain.7z", sz_archive(SEVEN_ZIP_PAGE, header)
        yield name + ".lzma.7z", sz_encoded(header, packed, lzma_coder)
        yield name + ".copied.7z", sz_encoded(header, header, b"\x01\x00")


def main():
    out, fixtures = Path(sys.argv[1]), Path(sys.argv[2])
    directory = out / "zip_directory"
    deflate64 = out / "deflate64"
    directory.mkdir(parents=True, exist_ok=True)
    deflate64.mkdir(parents=True, exist_ok=True)

    def seed(name, size, stream):
        (deflate64 / name).write_bytes(size.to_bytes(3, "little") + stream)

    for path in sorted(fixtures.glob("*.zip")):
        if path.stat().st_size <= MAX_DIRECTORY_SEED:
            shutil.copyfile(path, directory / path.name)
        for index, (size, stream) in enumerate(fixture_streams(path)):
            seed("%s.%d" % (path.stem, index), size, stream)
    for index, (size, stream) in enumerate(zlib_streams()):
        seed("zlib.%d" % index, size, stream)
    with tempfile.TemporaryDirectory() as work:
        seed("7z_far_match", *far_match_stream(Path(work)))
    seed("long_matches", *long_match_stream())
    sevenz = out / "7z_header"
    sevenz.mkdir(parents=True, exist_ok=True)
    for name, data in sevenz_header_seeds():
        (sevenz / name).write_bytes(data)


if __name__ == "__main__":
    main()
