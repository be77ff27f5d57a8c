#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The voice benchmark's reference: LiveKit's Python SDK (the wheel the client's engine comes from)
joins a media room, subscribes to every microphone and takes every frame it receives, as a
listener that plays nothing. Prints "subscribed N" as tracks arrive and "frames N" each second."""

import argparse
import asyncio
import os
import signal

from livekit import rtc


async def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    args = parser.parse_args()
    # The token comes through the environment, which other users cannot read.
    token = os.environ.get("TARNWICK_BENCH_VOICE_TOKEN", "")
    if not token:
        raise SystemExit("TARNWICK_BENCH_VOICE_TOKEN is not set")

    room = rtc.Room()
    subscribed = 0
    frames = 0
    readers: list[asyncio.Task] = []

    async def read(track: rtc.Track) -> None:
        nonlocal frames
        stream = rtc.AudioStream(track, sample_rate=48000, num_channels=1)
        async for _ in stream:
            frames += 1

    def on_subscribed(track: rtc.Track, publication, participant) -> None:
        nonlocal subscribed
        if track.kind == rtc.TrackKind.KIND_AUDIO:
            subscribed += 1
            readers.append(asyncio.ensure_future(read(track)))
            print(f"subscribed {subscribed}", flush=True)

    room.on("track_subscribed", on_subscribed)
    await room.connect(args.url, token, rtc.RoomOptions(auto_subscribe=True))
    stopping = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stopping.set)
    while not stopping.is_set():
        try:
            await asyncio.wait_for(stopping.wait(), 1.0)
        except asyncio.TimeoutError:
            print(f"frames {frames}", flush=True)
    for task in readers:
        task.cancel()
    await room.disconnect()


if __name__ == "__main__":
    asyncio.run(main())
