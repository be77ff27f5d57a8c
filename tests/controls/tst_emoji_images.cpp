// SPDX-License-Identifier: MIT
#include "controls/emoji/EmojiImageProvider.h"
#include "controls/emoji/EmojiImages.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QThreadPool>
#include <algorithm>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

// True when any pixel has alpha above 128, meaning the image is not blank.
bool hasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                return true;
    return false;
}

/// Some well covered pixel is clearly coloured, not grey.
bool hasColour(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            // The gap between the strongest and the weakest channel; a grey pixel has a gap near
            // 0, while 80 or more means a clear colour.
            const int spread =
                std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (c.alpha() > 200 && spread > 80)
                return true;
        }
    }
    return false;
}

} // namespace

class EmojiImagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The pictures are tested with the font the Debian packages install.
        QVERIFY2(EmojiImages().hasEmojiFont(), "Noto Color Emoji (fonts-noto-color-emoji) is not installed");
    }

    // An id is an edge size in pixels, a slash, then lowercase hex code points joined by dashes;
    // edge is the expected square side.
    void validIdGivesItsPicture_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("edge");
        QTest::addColumn<bool>("colourful");
        QTest::newRow("face") << u"18/1f600"_s << 18 << true;
        QTest::newRow("red heart") << u"18/2764-fe0f"_s << 18 << true;
        // Noto draws families and keycaps in greys and blue-greys.
        QTest::newRow("family") << u"32/1f468-200d-1f469-200d-1f467-200d-1f466"_s << 32 << false;
        QTest::newRow("skin tone") << u"18/1f44d-1f3fd"_s << 18 << true;
        QTest::newRow("flag") << u"18/1f1f8-1f1e6"_s << 18 << true;
        QTest::newRow("tag flag") << u"24/1f3f4-e0067-e0062-e0073-e0063-e0074-e007f"_s << 24 << true;
        QTest::newRow("keycap") << u"18/31-fe0f-20e3"_s << 18 << false;
        QTest::newRow("keycap without selector") << u"18/31-20e3"_s << 18 << false;
        // Sizes are clamped to the range 8 to 128: 4 becomes 8 and 500 becomes 128.
        QTest::newRow("small size clamped") << u"4/1f600"_s << 8 << true;
        QTest::newRow("large size clamped") << u"500/1f600"_s << 128 << true;
    }
    void validIdGivesItsPicture() {
        QFETCH(QString, id);
        QFETCH(int, edge);
        QFETCH(bool, colourful);
        EmojiImageProvider provider;
        QSize size;
        // The requested 18×18 is ignored; the image's size comes from the id, as the 32 and 24
        // rows show.
        const QImage image = provider.requestImage(id, &size, QSize(18, 18));
        QCOMPARE(image.size(), QSize(edge, edge));
        // The out parameter reports the size of the image that was returned.
        QCOMPARE(size, image.size());
        QVERIFY(hasInk(image));
        if (colourful)
            QVERIFY(hasColour(image));
    }

    // A sequence drawn whole with the emoji font alone is one ligature, filling its square: drawn
    // code point by code point, a family would be four narrow people.
    void joinedSequenceIsOneGlyph() {
        EmojiImages images;
        const QImage family = images.image(u"64/1f468-200d-1f469-200d-1f467-200d-1f466"_s);
        const QImage face = images.image(u"64/1f600"_s);
        int familyInk = 0, faceInk = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                familyInk += qAlpha(family.pixel(x, y)) > 128;
                faceInk += qAlpha(face.pixel(x, y)) > 128;
            }
        }
        // The family must ink more than a third of the face's pixels; four narrow figures side by
        // side would cover far less.
        QVERIFY2(familyInk > faceInk / 3, qPrintable(u"family %1, face %2"_s.arg(familyInk).arg(faceInk)));
    }

    // The rows cover malformed structure, stray or doubled dashes, uppercase hex, leading zeros or
    // signs, out-of-range sizes and code points, code points not accepted on their own, repeats,
    // trailing characters and an overlong sequence.
    void badIdGivesNoPicture_data() {
        QTest::addColumn<QString>("id");
        for (const QString& id : {u"abc"_s,
                                  u"18/zz"_s,
                                  u"99999/1f600"_s,
                                  QString(),
                                  u"-18/1f600"_s,
                                  u"18/"_s,
                                  u"/1f600"_s,
                                  u"1f600"_s,
                                  u"18/1f600-"_s,
                                  u"18/-1f600"_s,
                                  u"18/1f600--1f600"_s,
                                  u"18/1F600"_s,
                                  u"18/d83d"_s,
                                  u"18/110000"_s,
                                  u"18/0"_s,
                                  u"0/1f600"_s,
                                  u"018/1f600"_s,
                                  u"+18/1f600"_s,
                                  u"18/01f600"_s,
                                  u"18/41"_s,
                                  u"18/2764"_s,
                                  u"18/1f600-1f600"_s,
                                  u"18/1f600/1f600"_s,
                                  u"18/1f600 "_s,
                                  u"18/1f600?x"_s,
                                  u"1e1/1f600"_s,
                                  u"18/1f468-200d-1f469-200d-1f467-200d-1f466-200d-1f468-200d-"
                                  u"1f469-200d-1f467-200d-1f466-200d-1f468"_s}) {
            // QTest needs a name for every row, so the empty id gets the name "empty".
            QTest::newRow(qPrintable(id.isEmpty() ? u"empty"_s : id)) << id;
        }
    }
    void badIdGivesNoPicture() {
        QFETCH(QString, id);
        EmojiImageProvider provider;
        // The size starts at 5×5 to prove that a rejected request resets it to 0×0.
        QSize size(5, 5);
        QVERIFY(provider.requestImage(id, &size, QSize()).isNull());
        QCOMPARE(size, QSize(0, 0));
        // Bad ids are rejected before any drawing happens.
        QCOMPARE(provider.images()->drawnCount(), 0);
    }

    void repeatedRequestsAreServedFromTheCache() {
        // Two providers share one EmojiImages, as two windows' engines would.
        const auto images = std::make_shared<EmojiImages>();
        EmojiImageProvider first(images);
        EmojiImageProvider second(images); // another window's engine
        QSize size;
        const QImage drawn = first.requestImage(u"18/1f600"_s, &size, {});
        QCOMPARE(images->drawnCount(), 1);
        // An equal cacheKey shows that the second provider received the same cached image, with no
        // redraw.
        QCOMPARE(second.requestImage(u"18/1f600"_s, &size, {}).cacheKey(), drawn.cacheKey());
        // Asking with the emoji text itself and a size of 18 hits the same entry as the id
        // "18/1f600".
        QCOMPARE(images->image(u"\U0001F600"_s, 18).cacheKey(), drawn.cacheKey());
        // 4000 is rejected, while 200 is clamped to 128 and shares its entry with "128/1f600".
        QCOMPARE(images->image(u"4000/1f600"_s).isNull(), true);
        QCOMPARE(images->image(u"200/1f600"_s).size(), QSize(128, 128));
        QCOMPARE(images->image(u"128/1f600"_s).cacheKey(), images->image(u"200/1f600"_s).cacheKey());
        // Only two drawings were made, at 18 and at 128; every other request was a cache hit.
        QCOMPARE(images->drawnCount(), 2);
        QCOMPARE(images->cachedCount(), 2);
    }

    // The budget fits three 18×18 pictures at 4 bytes per pixel (3888 bytes) plus 100 bytes of
    // slack, so a fourth picture forces an eviction.
    void cacheIsBounded() {
        // Room for three 18-pixel pictures.
        EmojiImages images(EmojiImages::defaultFamilies(), 3 * 18 * 18 * 4 + 100);
        const QStringList faces{u"1f600"_s, u"1f601"_s, u"1f602"_s, u"1f603"_s, u"1f604"_s};
        for (const QString& face : faces)
            QVERIFY(!images.image(u"18/"_s + face).isNull());
        // After five faces only the last three remain, 1f602 to 1f604.
        QCOMPARE(images.cachedCount(), 3);
        QVERIFY(!images.image(u"18/1f600"_s).isNull()); // the least recently used went
        // 1f600 had been evicted, so fetching it again is the sixth drawing.
        QCOMPARE(images.drawnCount(), 6);
        // 1f604 was still cached, so the drawing count stays at 6.
        QVERIFY(!images.image(u"18/1f604"_s).isNull());
        QCOMPARE(images.drawnCount(), 6);
    }

    void withoutTheEmojiFontTheDefaultFontDraws() {
        // A family name that is not installed makes hasEmojiFont false.
        EmojiImages images({u"No Such Emoji Font 7f3a"_s});
        QVERIFY(!images.hasEmojiFont());
        // Even without the emoji font, the default font draws a full-size picture with ink.
        const QImage image = images.image(u"18/1f600"_s);
        QCOMPARE(image.size(), QSize(18, 18));
        QVERIFY(hasInk(image));
        QVERIFY(!images.image(u"18/1f44d-1f3fd"_s).isNull());
    }

    void warmUpDrawsAheadOfUse() {
        const auto images = std::make_shared<EmojiImages>();
        const QStringList smileys{u"\U0001F642"_s,
                                  u"\U0001F600"_s,
                                  u"\U0001F635\u200D\U0001F4AB"_s,
                                  u"\u2764\uFE0F"_s,
                                  u"\U0001F469\u200D\u2764\uFE0F\u200D\U0001F468"_s,
                                  u"not one"_s};
        // prepareInBackground runs on the global thread pool, so waitForDone is needed before
        // counting.
        EmojiImages::prepareInBackground(images, smileys, 17);
        QThreadPool::globalInstance()->waitForDone();
        // Five drawings: "not one" is not an emoji and is skipped.
        QCOMPARE(images->drawnCount(), 5);
        // These lookups at size 17 all hit the entries made during warm-up, so the count stays at
        // 5.
        for (const QString& smiley : smileys.first(5))
            QCOMPARE(images->image(smiley, 17).size(), QSize(17, 17));
        QCOMPARE(images->drawnCount(), 5);
    }

    // The GUI thread and the image loader thread may ask at once.
    void concurrentRequestsAreSafe() {
        // A 40 KiB budget is small enough that entries are evicted while other threads are
        // reading.
        const auto images = std::make_shared<EmojiImages>(EmojiImages::defaultFamilies(), 40 * 1024);
        const QStringList ids{u"18/1f600"_s,   u"18/2764-fe0f"_s,   u"24/1f1f8-1f1e6"_s,
                              u"18/31-20e3"_s, u"32/1f44d-1f3fd"_s, u"bad"_s};
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        std::atomic<int> wrong{0};
        // Eight tasks on four threads make 30 requests each over the rotating ids; a null image
        // for a valid id, or a picture for "bad", counts as wrong.
        for (int task = 0; task < 8; ++task) {
            pool.start([&, task] {
                for (int round = 0; round < 30; ++round) {
                    const QString& id = ids[(task + round) % ids.size()];
                    const QImage image = images->image(id);
                    if (image.isNull() != (id == u"bad"_s))
                        ++wrong;
                }
            });
        }
        pool.waitForDone();
        QCOMPARE(wrong.load(), 0);
        // At most five entries exist, one per valid id, since "bad" is never cached.
        QVERIFY(images->cachedCount() <= 5);
    }

    // Measured, not asserted.
    void timeOfMissAndHit() {
        EmojiImages images;
        images.image(u"18/1f600"_s); // the font is loaded once, outside the measure
        const QStringList faces{u"1f601"_s,
                                u"1f602"_s,
                                u"1f603"_s,
                                u"1f604"_s,
                                u"1f605"_s,
                                u"1f606"_s,
                                u"1f468-200d-1f469-200d-1f467-200d-1f466"_s,
                                u"1f1f8-1f1e6"_s};
        QElapsedTimer timer;
        // The first request for each face is a miss, and the time is averaged per face in
        // microseconds.
        timer.start();
        for (const QString& face : faces)
            images.image(u"18/"_s + face);
        // Nanoseconds are divided by 1000 and by the face count to give microseconds per miss.
        const double miss = double(timer.nsecsElapsed()) / 1000.0 / faces.size();
        constexpr int kHits = 20000;
        // Every face is cached by now, so these 20000 requests time cache hits.
        timer.restart();
        for (int i = 0; i < kHits; ++i)
            images.image(u"18/"_s + faces[i % faces.size()]);
        const double hit = double(timer.nsecsElapsed()) / 1000.0 / kHits;
        qInfo("emoji picture: miss %.0f us, hit %.2f us", miss, hit);

        // Warm-up is timed on eight face smileys at size 17, reported in milliseconds per smiley.
        const QStringList table{u"🙂"_s, u"😀"_s, u"😁"_s, u"😬"_s, u"😂"_s, u"😆"_s, u"😅"_s, u"🤭"_s};
        timer.restart();
        // prepare draws on the calling thread, unlike prepareInBackground, so the timer measures
        // the whole warm-up.
        images.prepare(table, 17);
        qInfo("warm-up: %.2f ms per smiley", double(timer.nsecsElapsed()) / 1e6 / table.size());
    }
};

QTEST_MAIN(EmojiImagesTest)
#include "tst_emoji_images.moc"
