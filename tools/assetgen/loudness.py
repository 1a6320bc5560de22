#!/usr/bin/python3
"""How loud the pack's sounds are and how loud they get together.

Usage: loudness.py --assets build/assets

For each sound of the game's mix it prints the peak and the voiced loudness
(the RMS over the 50 ms windows that are sounding, so the silence around a
short word does not make it seem quiet), all in dBFS, and then the peaks of
the game's loudest overlaps: music at 0.7 with level 1's scrub or shower
loop and the cry, and a praise word with a sparkle and the music.  MP3s are
decoded with lame.
"""

import argparse
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

WINDOW = 0.05          # seconds
SOUNDING = 40.0        # dB below the loudest window that still counts
MUSIC_VOLUME = 0.7     # the game plays its music at this volume

MIX = {
    "cry": "sounds/Baby Cry.wav",
    "giggle": "sounds/Baby Giggle.wav",
    "praise": "sounds/awesome.wav",
    "praise (wow)": "sounds/WOW.wav",
    "thank you": "sounds/Thankyou Child.wav",
    "sparkle": "sounds/sparkle.wav",
    "scrub": "sounds/Brush Scrub.wav",
    "shower": "sounds/shower2.wav",
    "music": "sounds/backgruondmusic.mp3",
}


def read_samples(path):
    """(samples as floats of full scale, sample rate) of a 16-bit mono WAV
    or of an MP3 (decoded by lame)."""
    if path.lower().endswith(".mp3"):
        with tempfile.TemporaryDirectory() as tmp:
            wav = os.path.join(tmp, "decoded.wav")
            subprocess.run(["lame", "--quiet", "--decode", path, wav],
                           check=True)
            return read_samples(wav)
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise ValueError("%s: not 16-bit PCM" % path)
        n, ch = w.getnframes(), w.getnchannels()
        data = struct.unpack("<%dh" % (n * ch), w.readframes(n))
        rate = w.getframerate()
    mono = [sum(data[i:i + ch]) / ch for i in range(0, len(data), ch)]
    return [v / 32768.0 for v in mono], rate


def db(v):
    return 20 * math.log10(v) if v > 0 else float("-inf")


def peak(samples):
    return max((abs(v) for v in samples), default=0.0)


def voiced_rms(samples, rate):
    """The RMS over the windows within SOUNDING dB of the loudest one."""
    win = max(1, int(rate * WINDOW))
    powers = [sum(v * v for v in samples[i:i + win]) / win
              for i in range(0, max(1, len(samples) - win + 1), win)]
    if not powers or max(powers) == 0:
        return 0.0
    floor = max(powers) * 10 ** (-SOUNDING / 10)
    voiced = [p for p in powers if p >= floor]
    return math.sqrt(sum(voiced) / len(voiced))


def overlaps(peaks):
    """The game's loudest overlaps as (name, summed peak of full scale)."""
    music = MUSIC_VOLUME * peaks["music"]
    return [("music + scrub or shower + cry",
             music + max(peaks["scrub"], peaks["shower"]) + peaks["cry"]),
            ("music + praise + sparkle",
             music + peaks["praise"] + peaks["sparkle"])]


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--assets", required=True, help="the generated pack")
    args = ap.parse_args(argv)
    peaks = {}
    print("%-14s %10s %12s %8s" % ("sound", "peak dBFS", "voiced dBFS",
                                   "seconds"))
    for name, rel in MIX.items():
        path = os.path.join(args.assets, rel)
        try:
            samples, rate = read_samples(path)
        except (OSError, ValueError, subprocess.CalledProcessError) as ex:
            print("loudness: %s: %s" % (path, ex), file=sys.stderr)
            return 1
        peaks[name] = peak(samples)
        print("%-14s %10.1f %12.1f %8.1f" % (
            name, db(peaks[name]), db(voiced_rms(samples, rate)),
            len(samples) / rate))
    worst = 0.0
    for name, value in overlaps(peaks):
        worst = max(worst, value)
        print("overlap %-34s peak %.2f of full scale (%.1f dBFS)"
              % (name, value, db(value)))
    return 0 if worst < 1.0 else 1


if __name__ == "__main__":
    sys.exit(main())
