#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Voices (and a camera) for the demo: joins LiveKit media rooms as scripted members and speaks.

Two ways to run it (with the Python from `source scripts/lib.sh; ensure_demo_speakers_venv`):

  demo-speakers.py --service http://127.0.0.1:5080
      Follows the local service's scripted members who hold mic or camera places (GET
      /_dev/voice/speakers): joins as each of them with the token the service mints, speaks lines
      made by espeak-ng, shows the moving test picture as the camera of those with a camera place
      (anyone may watch it), and leaves when the member loses the places or the room.

  demo-speakers.py --url ws://127.0.0.1:7880 --token T1 --token T2 ... [--tone]
  demo-speakers.py --url ws://... --api-key K --api-secret S --room R --count N [--tone]
      Synthetic speakers for measurements: each given token (or N minted ones) joins and speaks,
      or plays a tone of its own pitch, until stopped. With --camera each also shows the test
      picture (640x360 at 20 fps unless --camera-size / --camera-fps say otherwise); with
      --no-microphone it only shows it.
"""

from __future__ import annotations

import argparse
import asyncio
import base64
import hashlib
import hmac
import json
import logging
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import wave

import numpy as np
from livekit import rtc

SAMPLE_RATE = 48000
# The SDK queues what it is given and sends 10 ms at a time; handing it 100 ms per call keeps the
# Python side cheap (a tenth of the calls).
CHUNK_MS = 100
CHUNK_SAMPLES = SAMPLE_RATE * CHUNK_MS // 1000
FRAME_SAMPLES = SAMPLE_RATE // 100  # WebRTC's 10 ms

LINES = {
    "en": [
        "Good evening everyone, can you hear me well?",
        "I think the new season starts next week.",
        "Has anyone tried the cafe near the river?",
        "Welcome to the room, make yourselves at home.",
        "Let's keep the discussion friendly, please.",
        "That was a great song, play it again!",
        "I'll be back in a minute, my tea is ready.",
        "The weather was lovely today, wasn't it?",
    ],
    "ar": [
        "مساء الخير يا جماعة، هل تسمعونني جيدا؟",
        "أهلا وسهلا بكم في الغرفة.",
        "الجو اليوم جميل جدا.",
        "من يريد أن يقرأ لنا قصيدة؟",
        "سأعود بعد قليل إن شاء الله.",
        "شكرا لكم على هذه الأمسية الرائعة.",
        "ما رأيكم في المباراة أمس؟",
        "يا هلا ومرحبا بالجميع.",
    ],
}

CAMERA_SIZE = (640, 360)
CAMERA_FPS = 20

log = logging.getLogger("demo-speakers")


# --- the test picture ---------------------------------------------------------------------------


class TestPicture:
    """The client's test pattern (client/media/video/TestPattern.h), so that a receiver can read
    the frame index back: eight colour bars over the top three quarters, a grey square moving right
    8 px a frame, and the index's low 16 bits as white (1) or black (0) cells across the bottom
    quarter, most significant first."""

    BARS = np.array([(255, 255, 255), (255, 255, 0), (0, 255, 255), (0, 255, 0), (255, 0, 255), (255, 0, 0),
                     (0, 0, 255), (0, 0, 0)], dtype=np.uint8)
    BLOCK_STEP = 8
    CODE_BITS = 16

    def __init__(self, width: int, height: int) -> None:
        self.width, self.height = width, height
        self.bars_height = height * 3 // 4
        self.side = max(1, height // 4)
        self.block_top = (self.bars_height - self.side) // 2
        self.travel = max(1, width - self.side)
        x = np.arange(width)
        self.base = np.full((height, width, 4), 255, dtype=np.uint8)
        self.base[:self.bars_height, :, :3] = self.BARS[x * len(self.BARS) // width]
        self.cell_bits = self.CODE_BITS - 1 - x * self.CODE_BITS // width

    def paint(self, index: int) -> bytes:
        picture = self.base.copy()
        left = (index * self.BLOCK_STEP) % self.travel
        picture[self.block_top:self.block_top + self.side, left:left + self.side, :3] = 128
        lit = ((index >> self.cell_bits) & 1).astype(np.uint8) * 255
        picture[self.bars_height:, :, :3] = lit[np.newaxis, :, np.newaxis]
        return picture.tobytes()


# --- sounds -------------------------------------------------------------------------------------


def whole_frames(samples: np.ndarray) -> np.ndarray:
    """Padded with silence to whole 10 ms frames."""
    return np.pad(samples, (0, -len(samples) % FRAME_SAMPLES))


def read_wav(path: str) -> np.ndarray:
    """Mono int16 at 48 kHz, whatever espeak-ng wrote."""
    with wave.open(path, "rb") as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        data = w.readframes(w.getnframes())
    if width != 2:
        raise ValueError(f"{path}: {8 * width}-bit samples, expected 16")
    samples = np.frombuffer(data, dtype=np.int16).astype(np.float32)
    if channels > 1:
        samples = samples.reshape(-1, channels).mean(axis=1)
    if rate != SAMPLE_RATE and len(samples):
        count = int(len(samples) * SAMPLE_RATE / rate)
        samples = np.interp(np.linspace(0, len(samples) - 1, count), np.arange(len(samples)), samples)
    return whole_frames(np.clip(samples, -32768, 32767).astype(np.int16))


class Speech:
    """Lines spoken by espeak-ng, made once per language and voice and kept in a temporary folder."""

    VOICES = {"en": ["en+m3", "en+f3", "en+m1", "en+f2"], "ar": ["ar", "ar+m2", "ar+f3"]}

    def __init__(self) -> None:
        self.espeak = shutil.which("espeak-ng")
        if not self.espeak:
            raise SystemExit("espeak-ng is missing (apt-get install espeak-ng)")
        self.folder = tempfile.mkdtemp(prefix="tarnwick-speakers-")
        self.cache: dict[tuple[str, int], list[np.ndarray]] = {}

    def lines(self, language: str, voice: int) -> list[np.ndarray]:
        language = language if language in LINES else "en"
        voices = self.VOICES[language]
        key = (language, voice % len(voices))
        if key not in self.cache:
            pitch = str(35 + 10 * (voice % 3))
            made = []
            for i, text in enumerate(LINES[language]):
                path = os.path.join(self.folder, f"{language}-{key[1]}-{i}.wav")
                subprocess.run([self.espeak, "-v", voices[key[1]], "-p", pitch, "-s", "150", "-w", path, text],
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                made.append(read_wav(path))
            self.cache[key] = made
        return self.cache[key]

    def close(self) -> None:
        shutil.rmtree(self.folder, ignore_errors=True)


def tone(frequency: float, seconds: float) -> np.ndarray:
    t = np.arange(int(SAMPLE_RATE * seconds)) / SAMPLE_RATE
    fade = np.minimum(1.0, np.minimum(t, t[::-1]) / 0.02)
    return whole_frames((0.3 * 32767 * np.sin(2 * math.pi * frequency * t) * fade).astype(np.int16))


# --- one speaker --------------------------------------------------------------------------------


class Speaker:
    """One participant in one media room, speaking its clips with pauses until stopped."""

    def __init__(self, url: str, token: str, label: str, clips: list[np.ndarray], pause: tuple[float, float],
                 seed: int, microphone: bool = True, camera: bool = False,
                 camera_size: tuple[int, int] = CAMERA_SIZE, camera_fps: int = CAMERA_FPS) -> None:
        self.url, self.token, self.label = url, token, label
        self.clips, self.pause = clips, pause
        self.microphone, self.camera = microphone, camera
        self.camera_size, self.camera_fps = camera_size, camera_fps
        self.random = np.random.default_rng(seed)
        self.room = rtc.Room()
        self.task: asyncio.Task | None = None
        self.ended = asyncio.Event()
        self.room.on("disconnected", lambda reason: self._disconnected(reason))
        self.room.on("participant_permissions_changed", self._permissions_changed)

    def _disconnected(self, reason) -> None:
        log.info("%s: disconnected (%s)", self.label, reason)
        self.ended.set()

    def _permissions_changed(self, participant, permission) -> None:
        # The server drops a track whose source is no longer allowed and nothing publishes it
        # again, so this speaker ends; it joins anew once it may speak again.
        if participant.identity != self.room.local_participant.identity:
            return
        sources = list(permission.can_publish_sources)
        for source, used, what in ((rtc.TrackSource.SOURCE_MICROPHONE, self.microphone, "speak"),
                                   (rtc.TrackSource.SOURCE_CAMERA, self.camera, "show a camera")):
            if used and (not permission.can_publish or (sources and source not in sources)):
                log.info("%s: may no longer %s", self.label, what)
                self.ended.set()
                return

    async def run(self) -> None:
        try:
            await self.room.connect(self.url, self.token, rtc.RoomOptions(auto_subscribe=False))
            work = []
            if self.camera:
                # Nobody answers camera requests here: the service accepts them, and every
                # subscriber may see the picture.
                self.room.local_participant.set_track_subscription_permissions(allow_all_participants=True)
                width, height = self.camera_size
                picture_source = rtc.VideoSource(width, height)
                picture = rtc.LocalVideoTrack.create_video_track("camera", picture_source)
                options = rtc.TrackPublishOptions(source=rtc.TrackSource.SOURCE_CAMERA)
                await self.room.local_participant.publish_track(picture, options)
                log.info("%s: showing", self.label)
                work.append(self._show(picture_source))
            if self.microphone:
                source = rtc.AudioSource(SAMPLE_RATE, 1)
                track = rtc.LocalAudioTrack.create_audio_track("microphone", source)
                options = rtc.TrackPublishOptions(source=rtc.TrackSource.SOURCE_MICROPHONE)
                await self.room.local_participant.publish_track(track, options)
                log.info("%s: speaking", self.label)
                work.append(self._speak(source))
            await asyncio.gather(*work)
        except asyncio.CancelledError:
            raise
        except Exception as error:  # one speaker's trouble must not stop the others
            log.warning("%s: %s", self.label, error)
        finally:
            self.ended.set()
            await self.room.disconnect()

    async def _speak(self, source: rtc.AudioSource) -> None:
        # Silence between the lines is sent as well, so the pace stays that of a clock.
        start = time.monotonic()
        sent = 0
        order = self.random.permutation(len(self.clips))
        index = 0
        while not self.ended.is_set():
            clip = self.clips[order[index % len(order)]]
            index += 1
            gap = whole_frames(np.zeros(int(SAMPLE_RATE * self.random.uniform(*self.pause)), dtype=np.int16))
            for samples in (clip, gap):
                for offset in range(0, len(samples), CHUNK_SAMPLES):
                    if self.ended.is_set():
                        return
                    chunk = samples[offset:offset + CHUNK_SAMPLES]
                    await source.capture_frame(rtc.AudioFrame(chunk.tobytes(), SAMPLE_RATE, 1, len(chunk)))
                    sent += len(chunk)
                    # Stay at most a few chunks ahead of the clock, well inside the SDK's queue.
                    ahead = start + sent / SAMPLE_RATE - time.monotonic()
                    if ahead > 0.3:
                        await asyncio.sleep(ahead - 0.2)

    async def _show(self, source: rtc.VideoSource) -> None:
        # Frame n is due n / fps seconds after the start; a late loop skips to the current one.
        width, height = self.camera_size
        painter = TestPicture(width, height)
        start = time.monotonic()
        index = 0
        while not self.ended.is_set():
            source.capture_frame(rtc.VideoFrame(width, height, rtc.VideoBufferType.RGBA, painter.paint(index)))
            index = max(index + 1, int((time.monotonic() - start) * self.camera_fps))
            ahead = start + index / self.camera_fps - time.monotonic()
            if ahead > 0:
                await asyncio.sleep(ahead)

    def start(self) -> None:
        self.task = asyncio.create_task(self.run())

    async def stop(self) -> None:
        self.ended.set()
        if self.task:
            try:
                await asyncio.wait_for(self.task, 5)
            except (asyncio.TimeoutError, asyncio.CancelledError):
                self.task.cancel()


# --- the demo: following the service --------------------------------------------------------------


def fetch_speakers(service: str) -> dict:
    with urllib.request.urlopen(service.rstrip("/") + "/_dev/voice/speakers", timeout=5) as reply:
        return json.load(reply)


async def follow_service(args: argparse.Namespace, stopping: asyncio.Event) -> None:
    speech = Speech()
    speakers: dict[str, Speaker] = {}
    failed: dict[str, float] = {}  # identity -> when it may try again
    loop = asyncio.get_running_loop()
    try:
        while not stopping.is_set():
            try:
                listed = await loop.run_in_executor(None, fetch_speakers, args.service)
            except (urllib.error.URLError, OSError, ValueError) as error:
                log.debug("service not answering: %s", error)
                listed = None
            if listed is not None:
                wanted = {s["identity"]: s for s in listed.get("speakers", []) if isinstance(s, dict)
                          and all(isinstance(s.get(k), str) for k in ("identity", "token", "name", "roomId"))}
                for identity, s in wanted.items():
                    # What the member may publish now; a change means joining anew with a new token.
                    s["publishes"] = (s.get("microphone", True) is True, s.get("camera") is True)
                    running = speakers.get(identity)
                    if running and (running.microphone, running.camera) != s["publishes"]:
                        await speakers.pop(identity).stop()
                for identity in [i for i in speakers if i not in wanted]:
                    log.info("%s: no longer holds a place", speakers[identity].label)
                    await speakers.pop(identity).stop()
                for identity, s in wanted.items():
                    running = speakers.get(identity)
                    if running and running.ended.is_set():
                        await speakers.pop(identity).stop()
                        failed[identity] = time.monotonic() + 10
                        running = None
                    if running or failed.get(identity, 0) > time.monotonic():
                        continue
                    seed = int(hashlib.sha256(identity.encode()).hexdigest()[:8], 16)
                    clips = await loop.run_in_executor(None, speech.lines, s.get("language", "en"), seed)
                    label = f"{s['name']} in {s.get('roomTitle') or s['roomId']}"
                    microphone, camera = s["publishes"]
                    speaker = Speaker(listed["url"], s["token"], label, clips,
                                      (args.pause_min, args.pause_max), seed, microphone, camera)
                    speakers[identity] = speaker
                    speaker.start()
            try:
                await asyncio.wait_for(stopping.wait(), args.poll)
            except asyncio.TimeoutError:
                pass
    finally:
        await asyncio.gather(*(s.stop() for s in speakers.values()))
        speech.close()


# --- synthetic speakers ---------------------------------------------------------------------------


def b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def mint(key: str, secret: str, room: str, identity: str, hours: float = 6,
         sources: tuple[str, ...] = ("microphone",)) -> str:
    now = int(time.time())
    claims = {"iss": key, "sub": identity, "name": identity, "nbf": now - 10, "exp": now + int(hours * 3600),
              "video": {"room": room, "roomJoin": True, "canSubscribe": False, "canPublish": True,
                        "canPublishData": False, "canPublishSources": list(sources)}}
    signing = b64url(json.dumps({"alg": "HS256", "typ": "JWT"}).encode()) + "." + b64url(json.dumps(claims).encode())
    signature = hmac.new(secret.encode(), signing.encode(), hashlib.sha256).digest()
    return signing + "." + b64url(signature)


def identity_of(token: str) -> str:
    try:
        payload = token.split(".")[1]
        return json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4))).get("sub", "?")
    except (IndexError, ValueError):
        return "?"


async def synthetic(args: argparse.Namespace, stopping: asyncio.Event) -> None:
    tokens = list(args.token)
    if args.count:
        if not (args.api_key and args.api_secret and args.room):
            raise SystemExit("--count needs --api-key, --api-secret and --room")
        sources = tuple(name for name, used in (("microphone", not args.no_microphone), ("camera", args.camera))
                        if used)
        tokens += [mint(args.api_key, args.api_secret, args.room, f"{args.identity_prefix}{i}", sources=sources)
                   for i in range(args.count)]
    if not tokens:
        raise SystemExit("give --token (repeatable) or --count with --api-key, --api-secret and --room")
    if args.no_microphone and not args.camera:
        raise SystemExit("--no-microphone leaves nothing to publish without --camera")
    speech = None if args.tone or args.no_microphone else Speech()
    speakers = []
    for i, token in enumerate(tokens):
        if args.no_microphone:
            clips = []
        elif args.tone:
            clips = [tone(220 + 40 * i, 2.0)]
        else:
            clips = speech.lines(args.language, i)
        speakers.append(Speaker(args.url, token, identity_of(token), clips, (args.pause_min, args.pause_max), i,
                                not args.no_microphone, args.camera, args.camera_size, args.camera_fps))
    for s in speakers:
        s.start()
    await stopping.wait()
    await asyncio.gather(*(s.stop() for s in speakers))
    if speech:
        speech.close()


# --- start ---------------------------------------------------------------------------------------


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--service", help="the local service's origin: follow its scripted speakers")
    parser.add_argument("--poll", type=float, default=2.0, help="seconds between looks at the service")
    parser.add_argument("--url", help="media server address (ws:// or wss://) for synthetic speakers")
    parser.add_argument("--token", action="append", default=[], help="a speaker's media token (repeatable)")
    parser.add_argument("--api-key", help="mint tokens with this key (with --api-secret, --room, --count)")
    parser.add_argument("--api-secret", default=os.environ.get("TARNWICK_MEDIA_SECRET"),
                        help="the key's secret (default $TARNWICK_MEDIA_SECRET)")
    parser.add_argument("--room", help="media room for minted tokens")
    parser.add_argument("--count", type=int, default=0, help="how many speakers to mint tokens for")
    parser.add_argument("--identity-prefix", default="speaker-", help="identities of minted speakers")
    parser.add_argument("--tone", action="store_true", help="tones instead of speech")
    parser.add_argument("--camera", action="store_true", help="synthetic speakers also show the test picture")
    parser.add_argument("--no-microphone", action="store_true", help="synthetic speakers only show the picture")
    parser.add_argument("--camera-size", type=lambda text: tuple(int(v) for v in text.split("x")),
                        default=CAMERA_SIZE, help="the picture's size, WxH (default 640x360)")
    parser.add_argument("--camera-fps", type=int, default=CAMERA_FPS, help="pictures a second (default 20)")
    parser.add_argument("--language", default="en", choices=sorted(LINES), help="language of synthetic speech")
    parser.add_argument("--pause-min", type=float, default=1.5, help="shortest pause between lines, seconds")
    parser.add_argument("--pause-max", type=float, default=5.0, help="longest pause between lines, seconds")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    if bool(args.service) == bool(args.url):
        parser.error("give either --service or --url")
    if args.pause_min < 0 or args.pause_max < args.pause_min:
        parser.error("pauses must satisfy 0 <= --pause-min <= --pause-max")
    logging.basicConfig(level=logging.DEBUG if args.verbose else logging.INFO,
                        format="demo-speakers: %(message)s", stream=sys.stderr)
    # The SDK's own logs are for its developers.
    logging.getLogger("livekit").setLevel(logging.DEBUG if args.verbose else logging.ERROR)

    async def run() -> None:
        stopping = asyncio.Event()
        loop = asyncio.get_running_loop()
        for sig in (signal.SIGINT, signal.SIGTERM):
            loop.add_signal_handler(sig, stopping.set)
        await (follow_service(args, stopping) if args.service else synthetic(args, stopping))

    asyncio.run(run())


if __name__ == "__main__":
    main()
