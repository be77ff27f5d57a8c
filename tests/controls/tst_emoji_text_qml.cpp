// SPDX-License-Identifier: MIT
#include "QmlWarningGuard.h"
#include "controls/emoji/EmojiImageProvider.h"
#include "controls/emoji/EmojiMarkup.h"

#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThreadPool>
#include <memory>

using namespace tarnwick;
using namespace Qt::StringLiterals;

namespace {

// A plain Text whose format follows the styled property, so one item shows a string either as
// plain text or as StyledText markup at 15 px.
const QByteArray kText = R"(
import QtQuick
Text {
    property bool styled
    font.pixelSize: 15
    color: "black"
    textFormat: styled ? Text.StyledText : Text.PlainText
}
)";

const QByteArray kEmojiText = R"(
import QtQuick
import Tarnwick.Controls
Text {
    font.pixelSize: 15
    textFormat: Text.StyledText
    text: EmojiText.markup("a\u{1F600}b", font.pixelSize)
}
)";

// A loose test for the warm yellow of a face picture. Black text on white yields no pixel that
// passes, which the plain-text check asserts.
bool isYellow(QRgb pixel) {
    return qRed(pixel) > 180 && qGreen(pixel) > 130 && qBlue(pixel) < 110;
}

int yellowPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isYellow(image.pixel(x, y));
    return count;
}

} // namespace

/// The markup as a StyledText `Text` shows it: escaped text exactly as the plain text would be,
/// and each emoji as a colour picture from the provider.
class EmojiTextQmlTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_item;

    // Replaces the shown item, destroying the previous one first, so the window holds one item at
    // a time. Returns null if the QML does not compile or its root is not an item.
    QQuickItem* show(const QByteArray& source, const QVariantMap& properties) {
        m_item.reset();
        QQmlComponent component(m_engine.get());
        component.setData(source, QUrl(QStringLiteral("qrc:/EmojiTextTest.qml")));
        if (component.isError()) {
            qWarning() << component.errorString();
            return nullptr;
        }
        m_item.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        if (!m_item)
            return nullptr;
        // Parenting to the content item puts the text into the window, so grabWindow captures it.
        m_item->setParentItem(m_window->contentItem());
        return m_item.get();
    }

    QQuickItem* showText(const QString& text, bool styled) {
        return show(kText, {{u"text"_s, text}, {u"styled"_s, styled}});
    }

private slots:
    void init() {
        // Each test gets a fresh engine and window, so items and provider state do not carry over
        // between tests.
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine->addImageProvider(u"emoji"_s, new EmojiImageProvider);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(400, 120);
        m_window->setColor(Qt::white);
        m_window->show();
    }
    void cleanup() {
        // The item goes first, before the window it is parented into and the engine that created
        // it.
        m_item.reset();
        m_window.reset();
        m_engine.reset();
    }

    void escapedTextLooksLikeThePlainText_data() {
        QTest::addColumn<QString>("text");
        for (const QString& text :
             {u"Hello, world"_s, u"<b>bold</b> <i>it</i>"_s, u"<img src=file:///etc/passwd>"_s,
              u"&lt;&amp; &nbsp x&gt"_s, u"a & b; c"_s, u"<font color=\"red\" size=\"7\">big</font>"_s,
              u"<a href=\"https://x.invalid\">link</a>"_s, u"<br>"_s, u"<p>para</p><h1>h</h1><ul><li>x"_s,
              u"<pre>x</pre>"_s, u"\"quoted\" 'single'"_s, u"a  b   c"_s, u" lead"_s, u"line\nnext"_s,
              u"مرحبا <i>بكم</i>"_s, u"\u00A9 \u2122 42"_s}) {
            // Each row is named by its own text.
            QTest::newRow(qPrintable(text)) << text;
        }
    }
    void escapedTextLooksLikeThePlainText() {
        QFETCH(QString, text);
        const test::QmlWarningGuard warnings;
        QQuickItem* plain = showText(text, false);
        QVERIFY(plain);
        const QSizeF plainSize(plain->implicitWidth(), plain->implicitHeight());
        const QImage expected = m_window->grabWindow();
        QQuickItem* styled = showText(emojiMarkup(text, 15), true);
        QVERIFY(styled);
        // The styled markup must take exactly the plain text's size, and its grab must match pixel
        // for pixel.
        QCOMPARE(QSizeF(styled->implicitWidth(), styled->implicitHeight()), plainSize);
        QCOMPARE(m_window->grabWindow(), expected);
        QVERIFY2(warnings.warnings().isEmpty(), qPrintable(warnings.warnings().join(u'\n')));
    }

    void emojiShowsAsAColourPictureAtTheTextsHeight() {
        const test::QmlWarningGuard warnings;
        QQuickItem* plain = showText(u"ab"_s, false);
        QVERIFY(plain);
        const qreal lineHeight = plain->implicitHeight();
        // Black text on white must show no yellow, so any yellow found later comes from the
        // picture.
        QCOMPARE(yellowPixels(m_window->grabWindow()), 0);

        QQuickItem* text = show(kEmojiText, {});
        QVERIFY(text);
        const QImage shown = m_window->grabWindow();
        // More than 81 yellow pixels are required: a quarter of an 18 by 18 square.
        QVERIFY2(yellowPixels(shown) > 18 * 18 / 4, qPrintable(QString::number(yellowPixels(shown))));
        qInfo("line height: plain %.1f px, with an 18 px emoji %.1f px", lineHeight, text->implicitHeight());
        // The picture may add at most one pixel to the line height.
        QVERIFY(text->implicitHeight() <= lineHeight + 1);
        QVERIFY2(warnings.warnings().isEmpty(), qPrintable(warnings.warnings().join(u'\n')));
    }

    void enginesProviderLendsItsPictures() {
        const std::shared_ptr<EmojiImages> images = emojiImagesOf(*m_engine);
        QVERIFY(images);
        // Prepares one cluster at 17 px on the global thread pool. The next line waits for it
        // before the cache is counted.
        EmojiImages::prepareInBackground(images, {u"\U0001F642"_s}, 17);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(images->cachedCount(), 1);
        QQmlEngine bare;
        // An engine with no emoji provider lends no pictures.
        QVERIFY(!emojiImagesOf(bare));
    }

    // StyledText drops a space that touches a tag; the zero-width spaces keep both.
    void spacesBesideAnEmojiStay() {
        QQuickItem* glued = showText(emojiMarkup(u"a\U0001F600b"_s, 15), true);
        QVERIFY(glued);
        const qreal gluedWidth = glued->implicitWidth();
        QQuickItem* spaced = showText(emojiMarkup(u"a \U0001F600 b"_s, 15), true);
        QVERIFY(spaced);
        const qreal space = QFontMetricsF(spaced->property("font").value<QFont>()).horizontalAdvance(u' ');
        qInfo("width: glued %.1f, spaced %.1f, space %.1f", gluedWidth, spaced->implicitWidth(), space);
        // The spaced line must be wider than the glued one by two space advances, within one
        // pixel.
        QVERIFY(qAbs(spaced->implicitWidth() - gluedWidth - 2 * space) < 1.0);
    }
};

QTEST_MAIN(EmojiTextQmlTest)
#include "tst_emoji_text_qml.moc"
