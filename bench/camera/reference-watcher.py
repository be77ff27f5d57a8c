#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The camera benchmark's reference: LiveKit's Python SDK (the wheel the client's engine comes
from) joins a media room, subscribes to every camera and takes every picture in RGBA, as the client
does, reading the test pattern's frame index from each. Prints "subscribed N" as cameras arrive,
then every second "shown MS FRAMES DISTINCT MISSED" (since its start: the milliseconds, the
pictures, the new ones by index, the indexes skipped), and "size WxH" when a camera's picture size
changes."""

import argparse
import asyncio
import os
import signal
import time

import numpy as np
from livekit import rtc

CODE_BITS = 16
WRAP = 1 << CODE_BITS


def frame_index(frame: rtc.VideoFrame) -> int | None:
    """The pattern's index: the middle row of its bottom eighth, one pixel per cell."""
    width, height = frame.width, frame.height
    pixels = np.frombuffer(frame.data, dtype=np.uint8).reshape(height, width, 4)
    y = height * 7 // 8
    xs = [(2 * cell + 1) * width // (2 * CODE_BITS) for cell in range(CODE_BITS)]
    cells = pixels[y, xs, :3].astype(np.int32)
    grey = (cells[:, 0] * 11 + cells[:, 1] * 16 + cells[:, 2] * 5) // 32
    if np.any((grey > 96) & (grey < 160)):
        return None
    index = 0
    for bit in grey >= 160:
        index = index * 2 + int(bit)
    return index


async def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    args = parser.parse_args()
    # The token comes through the environment, which other users cannot read.
    token = os.environ.get("TARNWICK_BENCH_CAMERA_TOKEN", "")
    if not token:
        raise SystemExit("TARNWICK_BENCH_CAMERA_TOKEN is not set")

    room = rtc.Room()
    counts = {"frames": 0, "distinct": 0, "missed": 0}
    readers: list[asyncio.Task] = []

    async def read(track: rtc.Track) -> None:
        last = None
        size = None
        stream = rtc.VideoStream(track, format=rtc.VideoBufferType.RGBA)
        async for event in stream:
            counts["frames"] += 1
            if (event.frame.width, event.frame.height) != size:
                size = (event.frame.width, event.frame.height)
                print(f"size {size[0]}x{size[1]}", flush=True)
            index = frame_index(event.frame)
            if index is None or index == last:
                continue
            counts["distinct"] += 1
            if last is not None:
                step = (index - last) % WRAP
                if step < WRAP // 2:
                    counts["missed"] += step - 1
            last = index

    def on_subscribed(track: rtc.Track, publication, participant) -> None:
        if track.kind == rtc.TrackKind.KIND_VIDEO:
            readers.append(asyncio.ensure_future(read(track)))
            print(f"subscribed {len(readers)}", flush=True)

    room.on("track_subscribed", on_subscribed)
    await room.connect(args.url, token, rtc.RoomOptions(auto_subscribe=True))
    start = time.monotonic()
    stopping = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stopping.set)
    while not stopping.is_set():
        try:
            await asyncio.wait_for(stopping.wait(), 1.0)
        except asyncio.TimeoutError:
            elapsed = int((time.monotonic() - start) * 1000)
            print(f"shown {elapsed} {counts['frames']} {counts['distinct']} {counts['missed']}", flush=True)
    for task in readers:
        task.cancel()
    await room.disconnect()


if __name__ == "__main__":
    asyncio.run(main())
