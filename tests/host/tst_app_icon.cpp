// SPDX-License-Identifier: MIT
#include "host/icon/AppIcon.h"

#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <QWindow>
#include <algorithm>

using namespace tarnwick;

namespace {

// TARNWICK_ICON_DIR is a compile definition naming the directory that holds icon.ico and
// icon.icns.
const QString kIconDir = QStringLiteral(TARNWICK_ICON_DIR);

// The icon is a round disc: about π/4 of the square is covered, its corners are clear.
void checkDrawn(const QImage& picture, const QString& what) {
    // Converting to ARGB32 makes each scan line an array of QRgb, whatever format the pixmap or
    // ICO entry came in.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    qsizetype covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // A pixel counts as covered when it is more than half opaque (alpha above 128), so soft
        // anti-aliased edges count only partly.
        covered += std::count_if(line, line + image.width(), [](QRgb pixel) { return qAlpha(pixel) > 128; });
    }
    // A disc filling its square covers π/4, about 0.785. For 32×32, that is about 804 of 1024
    // pixels. The 0.6 to 0.85 window allows for a margin and for edge smoothing.
    const double share = double(covered) / double(image.width() * image.height());
    QVERIFY2(share > 0.6 && share < 0.85, qPrintable(what + QStringLiteral(" covers %1").arg(share)));
    // The top-left and bottom-right corners must be fully transparent, which a square image would
    // fail.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
}

// The brand disc at the top, the light bubble at the centre, as in the shell's logo.
void checkArtwork(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    // The disc is sampled on the centre column one eighth of the way down, and the bubble three
    // tenths down. For 128 pixels, that is (64, 16) and (64, 38).
    const QColor disc = image.pixelColor(size / 2, size / 8);
    const QColor bubble = image.pixelColor(size / 2, size * 3 / 10);
    // Each channel of the disc sample must lie within 15 of 0x32, 0x66 and 0x9a, so scaling blur
    // does not fail the check.
    QVERIFY2(std::abs(disc.red() - 0x32) < 16 && std::abs(disc.green() - 0x66) < 16 &&
                 std::abs(disc.blue() - 0x9a) < 16,
             qPrintable(disc.name()));
    QVERIFY2(bubble.lightness() > 240, qPrintable(bubble.name()));
}

// QDataStream reads big-endian by default, so this gives the 32-bit big-endian number at offset
// at, as ICNS stores it.
quint32 bigEndian(const QByteArray& bytes, qsizetype at) {
    quint32 value = 0;
    QDataStream in(bytes.mid(at, 4));
    in >> value;
    return value;
}

} // namespace

class AppIconTest : public QObject {
    Q_OBJECT

private slots:
    void windowIconHasItsSizes() {
        const QIcon icon = applicationIcon();
        QList<QSize> sizes = icon.availableSizes();
        // Sorting by width makes the comparison ignore the order in which QIcon reports its sizes.
        std::ranges::sort(sizes, {}, &QSize::width);
        QCOMPARE(sizes, (QList<QSize>{{32, 32}, {128, 128}, {256, 256}}));
    }

    void everySizeIsDrawn_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("density");
        QTest::addColumn<int>("pixels");
        QTest::newRow("32") << 32 << 1.0 << 32;
        QTest::newRow("128") << 128 << 1.0 << 128;
        // At density 2, a request for 128 logical pixels must give a 256-pixel bitmap that keeps
        // the ratio 2.
        QTest::newRow("128 at double density") << 128 << 2.0 << 256;
    }
    void everySizeIsDrawn() {
        QFETCH(int, size);
        QFETCH(qreal, density);
        QFETCH(int, pixels);
        const QPixmap pixmap = applicationIcon().pixmap(QSize(size, size), density);
        QCOMPARE(pixmap.size(), QSize(pixels, pixels));
        QCOMPARE(pixmap.devicePixelRatio(), density);
        checkDrawn(pixmap.toImage(), QString::number(pixels));
        checkArtwork(pixmap.toImage());
    }

    void windowsWithoutTheirOwnGetIt() {
        installApplicationIcon();
        const QWindow window;
        // installApplicationIcon sets the application-wide icon, so a fresh window with none of
        // its own reports the same three sizes.
        QCOMPARE(window.icon().availableSizes().size(), 3);
    }

    void icoHoldsTheWindowsSizes() {
        QImageReader reader(kIconDir + QStringLiteral("/icon.ico"), "ico");
        // The ICO must hold six square entries. Each must decode and pass the disc check, and the
        // sizes must come in the listed order.
        QCOMPARE(reader.imageCount(), 6);
        QList<int> sizes;
        for (int i = 0; i < reader.imageCount(); ++i) {
            QVERIFY(reader.jumpToImage(i));
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(image.width(), image.height());
            sizes << image.width();
            checkDrawn(image, QStringLiteral("ICO entry %1").arg(image.width()));
        }
        QCOMPARE(sizes, (QList<int>{16, 24, 32, 48, 64, 256}));
    }

    void icnsIsAContainerOfPngs() {
        QFile file(kIconDir + QStringLiteral("/icon.icns"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // An ICNS file starts with the tag "icns" and then its total length in big-endian, which
        // must equal the file size.
        QCOMPARE(bytes.left(4), QByteArray("icns"));
        QCOMPARE(bigEndian(bytes, 4), quint32(bytes.size()));
        QMap<QByteArray, int> chunks;
        // Each chunk has a four-byte type, then a length that counts its own eight-byte header,
        // then PNG data. Requiring length above 8 keeps the loop moving, and the bound stops it
        // reading past the file.
        for (qsizetype at = 8; at < bytes.size();) {
            const quint32 length = bigEndian(bytes, at + 4);
            QVERIFY(length > 8 && at + length <= quint32(bytes.size()));
            const QImage image = QImage::fromData(bytes.mid(at + 8, length - 8), "PNG");
            QVERIFY(!image.isNull());
            // Entries are keyed by chunk type, so a repeated type would overwrite an earlier one
            // and make the map comparison fail.
            chunks.insert(bytes.mid(at, 4), image.width());
            at += length;
        }
        // Types for double density share pixel sizes with their plain neighbours; ic11, for
        // example, is 16 points at 2× and so 32 pixels.
        const QMap<QByteArray, int> expected{{"icp4", 16},  {"icp5", 32},  {"ic11", 32},
                                             {"ic12", 64},  {"ic07", 128}, {"ic13", 256},
                                             {"ic08", 256}, {"ic14", 512}, {"ic09", 512}};
        QCOMPARE(chunks, expected);
    }
};

// Runs the slots under a GUI application, which pixmaps and QWindow need.
QTEST_MAIN(AppIconTest)
#include "tst_app_icon.moc"
