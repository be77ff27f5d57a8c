// SPDX-License-Identifier: MIT
#include "ManualScheduler.h"
#include "SyntheticSpeakers.h"
#include "foundation/i18n/Translator.h"
#include "media/video/QtCameraInput.h"
#include "media/video/TestPattern.h"

#include <QElapsedTimer>
#include <QMediaDevices>
#include <QProcess>
#include <QTest>
#include <QVideoFrame>

using namespace tarnwick;
using namespace tarnwick::media;
using namespace tarnwick::test;
using namespace std::chrono_literals;

namespace {

// Pictures a camera handed on, with the fake time each arrived at.
struct Received {
    // The two vectors grow together, so times[n] is the fake clock reading when images[n] arrived.
    std::vector<QImage> images;
    std::vector<std::chrono::milliseconds> times;
};

// Converts every frame to RGBX8888, so all later pixel comparisons work in one format. The time is
// read from the manual clock, so it is the moment the scheduler ran the frame task. received is
// captured by reference and must outlive the input's emissions.
void collect(VideoInput& input, const ManualScheduler& clock, Received& received) {
    QObject::connect(&input, &VideoInput::frame, &input, [&](const QVideoFrame& frame) {
        received.images.push_back(frame.toImage().convertToFormat(QImage::Format_RGBX8888));
        received.times.push_back(clock.now());
    });
}

// A picture as a lossy video link delivers it: every colour a little off.
QImage blurred(QImage image, int offset) {
    // Moves every channel toward the middle by offset, clamped to 0..255. With offset 60, white
    // 255 becomes 195 and black 0 becomes 60. Pure black and white stay on their own side of 128
    // for any offset below 128.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const auto shift = [offset](int v) {
                return std::clamp(v + (v > 127 ? -offset : offset), 0, 255);
            };
            image.setPixel(x, y, qRgb(shift(qRed(c)), shift(qGreen(c)), shift(qBlue(c))));
        }
    return image;
}

// Holds tasks until the test runs them, to play a timer that fires late.
class HeldScheduler final : public Scheduler {
public:
    // Never runs anything by itself. It records the delay asked for, stores the task under ids 1,
    // 2, 3… and returns that id.
    TaskId after(std::chrono::milliseconds delay, std::function<void()> task) override {
        delays.push_back(delay);
        m_tasks.emplace_back(++m_next, std::move(task));
        return m_next;
    }
    // Drops the pending task with that id. An id no longer held, such as one already run by
    // runAll, changes nothing.
    void cancel(TaskId id) override {
        std::erase_if(m_tasks, [id](const auto& task) { return task.first == id; });
    }
    // The list is taken out before running. A task that schedules its successor, as the pattern
    // input does, therefore waits for the next runAll instead of running in this loop. It also
    // means no task touches the vector being iterated.
    void runAll() {
        auto tasks = std::exchange(m_tasks, {});
        for (auto& [id, task] : tasks)
            task();
    }
    // Every delay asked for, in order. The tests read the last one to see when the input wants to
    // run next.
    std::vector<std::chrono::milliseconds> delays;

private:
    TaskId m_next = 0;
    std::vector<std::pair<TaskId, std::function<void()>>> m_tasks;
};

} // namespace

class TestVideoInputs : public QObject {
    Q_OBJECT

private slots:
    void patternPixels_data();
    void patternPixels();
    void patternPicturesMatchTheDescription();
    void patternIndexReadsBackThroughLoss();
    void pythonPublishersPaintTheSamePicture();
    void patternRunsAtTheRateOnTheClock_data();
    void patternRunsAtTheRateOnTheClock();
    void patternSkipsWhatALateTimerMissed();
    void patternStopsAndRestarts();

    void formatChoice_data();
    void formatChoice();
    void failureTexts_data();
    void failureTexts();
    void pacerKeepsToTheRate_data();
    void pacerKeepsToTheRate();
    void cameraAbsentFailsAtOnce_data();
    void cameraAbsentFailsAtOnce();
};

// Each row gives one pixel of a 640x360 picture for one frame number and the colour it must have.
void TestVideoInputs::patternPixels_data() {
    QTest::addColumn<qint64>("index");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QRgb>("colour");
    // 640 x 360: bars 80 wide over rows 0..269, the block 90 square from row 90, code cells 40 wide.
    QTest::newRow("first bar white") << qint64(0) << 40 << 10 << qRgb(255, 255, 255);
    QTest::newRow("second bar yellow") << qint64(0) << 100 << 10 << qRgb(255, 255, 0);
    // Eight bars of 80 cover the full width of 640. Pixel (639, 269) is the last pixel of the last
    // bar.
    QTest::newRow("last bar black") << qint64(0) << 639 << 269 << qRgb(0, 0, 0);
    // x 520 lies in bar 6, because 520 / 80 = 6.5.
    QTest::newRow("blue bar") << qint64(0) << 520 << 200 << qRgb(0, 0, 255);
    // At frame 0 the block's left edge is at x 0, and it covers rows 90..179.
    QTest::newRow("block at frame 0") << qint64(0) << 0 << 90 << testPattern::blockColour;
    QTest::newRow("block's last pixel") << qint64(0) << 89 << 179 << testPattern::blockColour;
    QTest::newRow("below the block") << qint64(0) << 0 << 180 << qRgb(255, 255, 255);
    // The block moves 8 pixels per frame, so frame 10 puts its left edge at x 80.
    QTest::newRow("block moved at frame 10") << qint64(10) << 80 << 120 << testPattern::blockColour;
    QTest::newRow("left of the moved block") << qint64(10) << 79 << 120 << qRgb(255, 255, 255);
    // 550 positions of travel: frame 70 is at 560 - 550 = 10.
    QTest::newRow("block wraps round") << qint64(70) << 10 << 120 << testPattern::blockColour;
    QTest::newRow("wrapped block left edge") << qint64(70) << 9 << 120 << qRgb(255, 255, 255);
    // 16 cells of 40 pixels span the width, with the most significant bit on the left. 0x8001 has
    // bits 15 and 0 set, so cell 0 (x 5) and cell 15 (x 639) are white. Cell 7 (x 300) holds bit
    // 8, which is clear, so it is black.
    QTest::newRow("code msb of 0x8001") << qint64(0x8001) << 5 << 300 << qRgb(255, 255, 255);
    QTest::newRow("code middle of 0x8001") << qint64(0x8001) << 300 << 300 << qRgb(0, 0, 0);
    QTest::newRow("code lsb of 0x8001") << qint64(0x8001) << 639 << 359 << qRgb(255, 255, 255);
    // 0x10000 has its low 16 bits all zero, so the least significant cell is black. Only the low
    // 16 bits are drawn.
    QTest::newRow("code keeps low bits only") << qint64(0x10000) << 639 << 359 << qRgb(0, 0, 0);
}

// The pixel description and the rendered image must both agree with the table, not just with each
// other.
void TestVideoInputs::patternPixels() {
    QFETCH(qint64, index);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QRgb, colour);
    QCOMPARE(testPattern::expectedPixel(index, QSize(640, 360), x, y), colour);
    QCOMPARE(testPattern::render(index, QSize(640, 360)).pixel(x, y), colour);
}

void TestVideoInputs::patternPicturesMatchTheDescription() {
    // Every pixel of the painted picture, at sizes whose bands do not divide evenly.
    for (const QSize size : {QSize(640, 360), QSize(321, 179), QSize(32, 8)}) {
        // 65535 sets all 16 code bits, and 37 mixes set and clear bits. The first mismatching
        // pixel fails the test with its frame, size and position.
        for (const qint64 index : {qint64(0), qint64(37), qint64(65535)}) {
            const QImage image = testPattern::render(index, size);
            QCOMPARE(image.size(), size);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    if (image.pixel(x, y) != testPattern::expectedPixel(index, size, x, y))
                        QFAIL(qPrintable(QStringLiteral("frame %1 at %2x%3: (%4, %5)")
                                             .arg(index)
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(x)
                                             .arg(y)));
        }
    }
}

void TestVideoInputs::patternIndexReadsBackThroughLoss() {
    // 0xA5C3 alternates set and clear bits. Its reading must survive a shift of 60 toward grey and
    // a halving of size.
    const QImage sent = testPattern::render(0xA5C3, QSize(640, 360));
    QCOMPARE(testPattern::decodeIndex(sent), std::optional(0xA5C3));
    QCOMPARE(testPattern::decodeIndex(blurred(sent, 60)), std::optional(0xA5C3));
    // A receiver scaled the picture down.
    QCOMPARE(testPattern::decodeIndex(sent.scaled(320, 180)), std::optional(0xA5C3));
    // Mid-grey cells are no reading at all rather than a wrong one.
    QImage grey(640, 360, QImage::Format_RGBX8888);
    grey.fill(qRgb(128, 128, 128));
    // An all-grey picture and a null image must both give no reading rather than an index.
    QCOMPARE(testPattern::decodeIndex(grey), std::nullopt);
    QCOMPARE(testPattern::decodeIndex(QImage()), std::nullopt);
}

void TestVideoInputs::pythonPublishersPaintTheSamePicture() {
    // The demo's camera and the benchmark's publishers paint the picture in Python; receivers
    // read it with the functions here.
    if (!tarnwick::test::SyntheticSpeakers::available())
        QSKIP("no Python environment for the speakers program");
    // Loads the speakers script as a module, builds its TestPicture for 320x180, and writes the
    // raw bytes of four frames to standard output one after another.
    const QString program =
        QStringLiteral("import runpy, sys\n"
                       "picture = runpy.run_path(sys.argv[1], run_name='speakers')['TestPicture'](320, 180)\n"
                       "for index in (0, 37, 0xA5C3, 70000):\n"
                       "    sys.stdout.buffer.write(picture.paint(index))\n");
    QProcess python;
    python.start(tarnwick::test::SyntheticSpeakers::python(),
                 {QStringLiteral("-c"), program, QStringLiteral(TARNWICK_SPEAKERS_SCRIPT_PATH)});
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    const QByteArray painted = python.readAllStandardOutput();
    // Four bytes per pixel, matching RGBA8888: 320 * 180 * 4 = 230400 bytes per frame.
    const qsizetype frameBytes = 320 * 180 * 4;
    QCOMPARE(painted.size(), 4 * frameBytes);
    int frame = 0;
    // 70000 is above 0xFFFF, so both painters must drop the same high bits when drawing the code.
    for (const qint64 index : {qint64(0), qint64(37), qint64(0xA5C3), qint64(70000)}) {
        const QImage expected =
            testPattern::render(index, QSize(320, 180)).convertToFormat(QImage::Format_RGBA8888);
        // This QImage wraps the bytes of painted without copying them. painted stays alive until
        // the comparison is done.
        const QImage got(reinterpret_cast<const uchar*>(painted.constData() + frame * frameBytes), 320, 180,
                         QImage::Format_RGBA8888);
        QCOMPARE(got, expected);
        ++frame;
    }
}

void TestVideoInputs::patternRunsAtTheRateOnTheClock_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("perSecond");
    // The third column is the expected pictures per second for the rate asked.
    QTest::newRow("640x360 at 20") << QSize(640, 360) << 20 << 20;
    // At 30 fps the period is 33.3 ms, so due times must be floored from n * 1000 / rate rather
    // than summed from a rounded period.
    QTest::newRow("320x180 at 30 (uneven period)") << QSize(320, 180) << 30 << 30;
    QTest::newRow("1280x720 at 7") << QSize(1280, 720) << 7 << 7;
}

void TestVideoInputs::patternRunsAtTheRateOnTheClock() {
    QFETCH(QSize, size);
    QFETCH(int, rate);
    QFETCH(int, perSecond);
    ManualScheduler clock;
    // Starting at a nonzero time checks that due times are measured from the start, not from zero.
    // The manual scheduler serves as both scheduler and clock.
    clock.advance(12345ms);
    TestPatternInput input(clock, clock);
    Received received;
    collect(input, clock, received);
    QVERIFY(input.start(QStringLiteral("default"), CaptureFormat{size, rate}).has_value());
    QVERIFY(input.running());
    // Two seconds: frame n is due at floor(n * 1000 / rate) ms from the start, none early or late.
    clock.advance(1999ms);
    QCOMPARE(int(received.images.size()), 2 * perSecond);
    for (std::size_t n = 0; n < received.images.size(); ++n) {
        // Frame 0 arrives at the moment of start, at 12345 ms, not one period later.
        QCOMPARE(received.times[n], 12345ms + std::chrono::milliseconds(qint64(n) * 1000 / rate));
        QCOMPARE(received.images[n].size(), size);
        // Frames are numbered from 0 with no gaps.
        QCOMPARE(testPattern::decodeIndex(received.images[n]), std::optional(int(n)));
    }
    const QImage& last = received.images.back();
    const qint64 lastIndex = qint64(received.images.size()) - 1;
    for (const QPoint p : {QPoint(0, 0), QPoint(size.width() / 2, size.height() / 2),
                           QPoint(size.width() - 1, size.height() - 1)})
        QCOMPARE(last.pixel(p), testPattern::expectedPixel(lastIndex, size, p.x(), p.y()));
}

void TestVideoInputs::patternSkipsWhatALateTimerMissed() {
    // A loaded event loop: tasks run only when the test says, whatever the clock reads.
    ManualScheduler clock;
    HeldScheduler held;
    // The held scheduler decides when tasks run, while the manual scheduler only supplies the
    // time.
    TestPatternInput input(held, clock);
    Received received;
    collect(input, clock, received);
    QVERIFY(input.start({}, CaptureFormat{QSize(64, 36), 20}).has_value());
    // Runs frame 0. 20 fps gives a 50 ms period, so the successor is asked for 50 ms later.
    held.runAll();
    QCOMPARE(held.delays.back(), 50ms);
    clock.advance(230ms);
    // At 230 ms the latest due frame is 230 / 50 = 4, at 200 ms. Only frame 4 is emitted, and the
    // next delay is 250 - 230 = 20 ms.
    held.runAll();
    // One picture, the one for 200 ms, not a burst of the four missed; the next is due at 250 ms.
    QCOMPARE(received.images.size(), std::size_t(2));
    QCOMPARE(testPattern::decodeIndex(received.images[1]), std::optional(4));
    QCOMPARE(input.nextIndex(), qint64(5));
    QCOMPARE(held.delays.back(), 20ms);
    // Very late again, past the due time of the next picture as well.
    clock.advance(1000ms);
    // The clock now reads 1230 ms, so frame floor(1230 / 50) = 24 is sent. Frame 25 is due at
    // 1250, again 20 ms away.
    held.runAll();
    QCOMPARE(testPattern::decodeIndex(received.images[2]), std::optional(24));
    QCOMPARE(held.delays.back(), 20ms);
}

void TestVideoInputs::patternStopsAndRestarts() {
    ManualScheduler clock;
    TestPatternInput input(clock, clock);
    Received received;
    collect(input, clock, received);
    QVERIFY(input.start({}, CaptureFormat{QSize(64, 36), 20}).has_value());
    // Frames at 0, 50 and 100 ms fall within 120 ms.
    clock.advance(120ms);
    QCOMPARE(received.images.size(), std::size_t(3));
    input.stop();
    clock.advance(1000ms);
    QCOMPARE(received.images.size(), std::size_t(3));
    // stop must cancel the scheduled task, so nothing is left for the clock to run.
    QCOMPARE(clock.pending(), std::size_t(0));
    // A restart begins at frame 0 again, at the new size, from the moment of the restart.
    QVERIFY(input.start({}, CaptureFormat{QSize(32, 18), 10}).has_value());
    // Restarting at 10 fps from 1120 ms gives frames at 1120 and 1220, two more pictures.
    clock.advance(100ms);
    QCOMPARE(received.images.size(), std::size_t(5));
    QCOMPARE(received.images[3].size(), QSize(32, 18));
    QCOMPARE(received.times[3], 1120ms);
    QCOMPARE(received.times[4], 1220ms);
    // The bottom-right pixel is compared with frame 0's rendering, so numbering began again.
    QCOMPARE(received.images[3].pixel(31, 17), testPattern::expectedPixel(0, QSize(32, 18), 31, 17));
}

void TestVideoInputs::formatChoice_data() {
    QTest::addColumn<QList<CameraFormatOffer>>("offers");
    QTest::addColumn<int>("chosen");
    // Each offer is a size and two frame rates. The table expects the index of the chosen offer in
    // the list, or -1 when none is chosen.
    const CameraFormatOffer exact{{640, 360}, 5, 30};
    const CameraFormatOffer vga30{{640, 480}, 30, 30};
    const CameraFormatOffer hd{{1280, 720}, 5, 30};
    const CameraFormatOffer small{{320, 240}, 5, 30};
    const CameraFormatOffer slowExact{{640, 360}, 5, 10};
    const CameraFormatOffer full{{1920, 1080}, 15, 15};
    QTest::newRow("exact size and rate range") << QList{hd, small, exact, vga30} << 2;
    // Of the three offers, vga30 at 640x480 has the least area above the wanted size, so index 1
    // is chosen.
    QTest::newRow("least surplus above the size") << QList{hd, vga30, full} << 1;
    QTest::newRow("larger beats smaller") << QList{small, hd} << 1;
    QTest::newRow("a slow exact size loses to a full-rate larger one") << QList{slowExact, vga30} << 1;
    // The only offer is chosen even though it is slow, since something is better than nothing.
    QTest::newRow("only a slow one") << QList{full} << 0;
    // The default-built offer at index 0 is never chosen, so the choice is the next offer.
    QTest::newRow("a broken offer is never picked") << QList{CameraFormatOffer{}, small} << 1;
    QTest::newRow("nothing offered") << QList<CameraFormatOffer>{} << -1;
}

void TestVideoInputs::formatChoice() {
    QFETCH(QList<CameraFormatOffer>, offers);
    QFETCH(int, chosen);
    const auto choice = closestCameraFormat(offers, CaptureFormat{});
    // closestCameraFormat returns an optional index, and -1 stands for none in the table.
    QCOMPARE(choice ? int(*choice) : -1, chosen);
}

void TestVideoInputs::failureTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::newRow("permission") << QStringLiteral("Could not open device: Permission denied")
                                << QStringLiteral("CAMERA_DENIED");
    // Texts not naming permission, including an empty one, map to CAMERA_IN_USE.
    QTest::newRow("not permitted") << QStringLiteral("Operation not permitted")
                                   << QStringLiteral("CAMERA_DENIED");
    QTest::newRow("busy") << QStringLiteral("Device or resource busy") << QStringLiteral("CAMERA_IN_USE");
    QTest::newRow("nothing said") << QString() << QStringLiteral("CAMERA_IN_USE");
}

void TestVideoInputs::failureTexts() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    QCOMPARE(cameraFailureCode(text), code);
    Translator translator{Translations::builtIn()};
    translator.setLanguage(Language::En);
    // The translator is set to English so the message prefixes below can be compared as text. Each
    // code must lead to its own prefix and to no other.
    const AppError error = cameraFailure(code, translator, QStringLiteral("cause"));
    QCOMPARE(error.code, std::optional(code));
    QVERIFY(!error.message.isEmpty());
    QCOMPARE(error.message.startsWith(u"Can't access the camera"), code == u"CAMERA_DENIED");
    QCOMPARE(error.message.startsWith(u"The camera couldn't be opened"), code == u"CAMERA_IN_USE");
}

void TestVideoInputs::pacerKeepsToTheRate_data() {
    QTest::addColumn<double>("deviceRate");
    QTest::addColumn<int>("jitterMs");
    QTest::addColumn<int>("passedMin");
    QTest::addColumn<int>("passedMax");
    // Ten seconds of pictures; the wanted rate is 20.
    QTest::newRow("30 from the device") << 30.0 << 0 << 199 << 201;
    QTest::newRow("60 from the device") << 60.0 << 0 << 199 << 201;
    QTest::newRow("20 with jitter keeps them all") << 20.0 << 8 << 200 << 200;
    // Frames below the wanted rate are all passed: 15 fps over ten seconds is 150.
    QTest::newRow("15 keeps them all") << 15.0 << 0 << 150 << 150;
}

void TestVideoInputs::pacerKeepsToTheRate() {
    QFETCH(double, deviceRate);
    QFETCH(int, jitterMs);
    QFETCH(int, passedMin);
    QFETCH(int, passedMax);
    // The target is 20 pictures per second.
    FramePacer pacer(20);
    int passed = 0;
    const int count = int(deviceRate * 10);
    for (int n = 0; n < count; ++n) {
        // Cycles through -jitterMs, 0 and +jitterMs, so every third frame is early, on time or
        // late by the same amount.
        const int jitter = (n % 3 - 1) * jitterMs;
        // Timestamps are in milliseconds and truncated. At 30 fps, frame 1 lands at 33 and frame 2
        // at 66.
        passed += pacer.admit(qint64(n * 1000.0 / deviceRate) + jitter) ? 1 : 0;
    }
    QVERIFY2(passed >= passedMin && passed <= passedMax, qPrintable(QString::number(passed)));
}

void TestVideoInputs::cameraAbsentFailsAtOnce_data() {
    QTest::addColumn<QString>("deviceId");
    QTest::newRow("default") << QStringLiteral("default");
    QTest::newRow("empty") << QString();
    QTest::newRow("unknown device") << QStringLiteral("/dev/video-none");
}

void TestVideoInputs::cameraAbsentFailsAtOnce() {
    QFETCH(QString, deviceId);
    // Rows with an empty or default device can only be checked on a machine without cameras. The
    // unknown device must fail on any machine.
    if (!QMediaDevices::videoInputs().isEmpty() && deviceId != u"/dev/video-none")
        QSKIP("this machine has a camera");
    Translator translator{Translations::builtIn()};
    translator.setLanguage(Language::En);
    QtCameraInput camera(translator);
    QElapsedTimer took;
    took.start();
    const auto started = camera.start(deviceId, CaptureFormat{});
    // A missing camera must be reported within two seconds rather than after a device timeout.
    QVERIFY(took.elapsed() < 2000);
    QVERIFY(!started);
    QCOMPARE(started.error().code, std::optional(QStringLiteral("CAMERA_NOT_FOUND")));
    QCOMPARE(started.error().message,
             QStringLiteral("No camera found. Plug one in or pick another device in Settings."));
    QVERIFY(!camera.running());
    // stop is still called after a failed start. The test runs it after the failure to show it
    // returns normally.
    camera.stop();
}

QTEST_MAIN(TestVideoInputs)
#include "tst_video_inputs.moc"
