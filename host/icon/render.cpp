// SPDX-License-Identifier: MIT
// Build tool: renders the application icon's drawing into the files the product ships, each size
// from the drawing itself so small sizes stay sharp. Usage: tarnwick-icon-render DRAWING.svg OUTDIR
//   32x32.png, 128x128.png, 128x128@2x.png  the window icon (compiled into the resources)
//   icon.ico                                 16, 24, 32, 48, 64 and 256 pixels, for Windows
//   icon.icns                                16 to 512 pixels at single and double density
// The ICO and ICNS containers are written here: Qt's ICO writer stores one size per file and
// its ICNS writer is an optional plugin.
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

QImage render(QSvgRenderer& drawing, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing.render(&painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An ICO entry as a 32-bit device-independent bitmap: header, rows bottom-up, then an all-clear
// AND mask, since the alpha channel already says what is transparent.
QByteArray bitmap(const QImage& image) {
    const int size = image.width();
    const int maskRowBytes = (size + 31) / 32 * 4;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(40) << qint32(size) << qint32(2 * size) // the height counts colour and mask
        << quint16(1) << quint16(32) << quint32(0)         // one plane, 32 bits, uncompressed
        << quint32(size * size * 4 + maskRowBytes * size) << qint32(0) << qint32(0) << quint32(0)
        << quint32(0);
    for (int y = size - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x)
            out << quint8(qBlue(line[x])) << quint8(qGreen(line[x])) << quint8(qRed(line[x]))
                << quint8(qAlpha(line[x]));
    }
    const QByteArray mask(maskRowBytes * size, '\0');
    out.writeRawData(mask.constData(), static_cast<int>(mask.size()));
    return bytes;
}

// Bitmaps below 256 pixels, where every reader takes them; PNG at 256, as Windows expects.
QByteArray ico(QSvgRenderer& drawing, const std::vector<int>& sizes) {
    std::vector<QByteArray> images;
    for (const int size : sizes)
        images.push_back(size < 256 ? bitmap(render(drawing, size)) : png(render(drawing, size)));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(sizes.size()); // reserved, icon type, count
    quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto side = quint8(sizes[i] >= 256 ? 0 : sizes[i]); // 0 stands for 256
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32)
            << quint32(images[i].size()) << offset;
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images)
        out.writeRawData(image.constData(), static_cast<int>(image.size()));
    return bytes;
}

// Each ICNS chunk is a four-letter type, its length with the 8-byte header, and a PNG.
QByteArray icns(QSvgRenderer& drawing, const std::vector<std::pair<const char*, int>>& chunks) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    for (const auto& [type, size] : chunks) {
        const QByteArray image = png(render(drawing, size));
        out.writeRawData(type, 4);
        out << quint32(8 + image.size());
        out.writeRawData(image.constData(), static_cast<int>(image.size()));
    }
    QByteArray file("icns");
    QDataStream header(&file, QIODevice::Append);
    header.setByteOrder(QDataStream::BigEndian);
    header << quint32(8 + body.size());
    return file + body;
}

bool write(const QDir& folder, const QString& name, const QByteArray& bytes) {
    QSaveFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "tarnwick-icon-render: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarnwick-icon-render DRAWING.svg OUTDIR\n");
        return 2;
    }
    QSvgRenderer drawing(QString::fromLocal8Bit(argv[1]));
    if (!drawing.isValid()) {
        std::fprintf(stderr, "tarnwick-icon-render: cannot read the drawing %s\n", argv[1]);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tarnwick-icon-render: cannot create %s\n", argv[2]);
        return 1;
    }
    const bool written = write(folder, QStringLiteral("32x32.png"), png(render(drawing, 32))) &&
                         write(folder, QStringLiteral("128x128.png"), png(render(drawing, 128))) &&
                         write(folder, QStringLiteral("128x128@2x.png"), png(render(drawing, 256))) &&
                         write(folder, QStringLiteral("icon.ico"), ico(drawing, {16, 24, 32, 48, 64, 256})) &&
                         write(folder, QStringLiteral("icon.icns"),
                               icns(drawing, {{"icp4", 16},
                                              {"icp5", 32},
                                              {"ic11", 32},
                                              {"ic12", 64},
                                              {"ic07", 128},
                                              {"ic13", 256},
                                              {"ic08", 256},
                                              {"ic14", 512},
                                              {"ic09", 512}}));
    return written ? 0 : 1;
}
