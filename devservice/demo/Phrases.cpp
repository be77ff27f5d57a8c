// SPDX-License-Identifier: MIT
#include "devservice/demo/Phrases.h"

namespace tarnwick::devservice::demo {

// Built once on the first call and kept for the program's life. C++ makes that first
// initialisation thread-safe. Callers pick with between(0, size() - 1), so the list must never be
// empty.
const QStringList& chatLines() {
    // Mixes Arabic and English lines, some with emoji. talk() sends the chosen line unchanged as
    // chat text.
    static const QStringList lines{
        QStringLiteral("السلام عليكم جميعاً 🌹"),
        QStringLiteral("وعليكم السلام ورحمة الله"),
        QStringLiteral("مساء الخير يا أحلى غرفة"),
        QStringLiteral("كيف حالكم اليوم؟"),
        QStringLiteral("الحمد لله بخير، وأنتم؟"),
        QStringLiteral("منوّرين والله 😍"),
        QStringLiteral("أحد يعرف أغنية حلوة نسمعها؟"),
        QStringLiteral("ههههههه 😂😂"),
        QStringLiteral("الله يسعد قلوبكم"),
        QStringLiteral("القهوة جاهزة ☕ تفضلوا"),
        QStringLiteral("تصبحون على خير 🌙"),
        QStringLiteral("Hello everyone 👋"),
        QStringLiteral("Good evening from Dubai!"),
        QStringLiteral("How is everybody doing tonight?"),
        QStringLiteral("lol that was funny 😂"),
        QStringLiteral("Can someone play some music? 🎵"),
        QStringLiteral("Welcome to the newcomers!"),
        QStringLiteral("brb, coffee time ☕"),
        QStringLiteral("This room is always so friendly ❤️"),
        QStringLiteral("شكراً لكم، Thank you all 🙏"),
        QStringLiteral("Yalla, let's start the quiz!"),
    };
    return lines;
}

// The same list is picked for every arriving visitor, so two visitors in a room can share a name.
const QStringList& visitorNames() {
    // Sixteen names, four per row, in Arabic and English.
    static const QStringList names{
        QStringLiteral("نورة"), QStringLiteral("خالد"),   QStringLiteral("ريم"),  QStringLiteral("عبدالله"),
        QStringLiteral("ليان"), QStringLiteral("فيصل"),   QStringLiteral("هيا"),  QStringLiteral("Omar"),
        QStringLiteral("Yara"), QStringLiteral("Adam"),   QStringLiteral("Lina"), QStringLiteral("Zaid"),
        QStringLiteral("Maya"), QStringLiteral("Hassan"), QStringLiteral("Dana"), QStringLiteral("Tariq"),
    };
    return names;
}

// Each inner list holds four strings. Element 0 is the question, and startVote passes the rest on
// via mid(1) as the options.
const QList<QStringList>& voteQuestions() {
    // The last question's fourth element is an empty QString. It travels through mid(1) with the
    // other options.
    static const QList<QStringList> questions{
        {QStringLiteral("شاي ولا قهوة؟"), QStringLiteral("شاي 🍵"), QStringLiteral("قهوة ☕"),
         QStringLiteral("الاثنين")},
        {QStringLiteral("Next song?"), QStringLiteral("Fairuz"), QStringLiteral("Umm Kulthum"),
         QStringLiteral("Amr Diab")},
        {QStringLiteral("Quiz tonight?"), QStringLiteral("Yes"), QStringLiteral("No"), QString()},
    };
    return questions;
}

// postPicture picks uniformly from this list for each picture it posts.
const QStringList& pictureCaptions() {
    // The empty QString entry is picked like any other caption and is passed to send as the text.
    static const QStringList captions{QStringLiteral("شوفوا هالصورة 😍"),
                                      QStringLiteral("Sunset from my window"), QString(),
                                      QStringLiteral("صباح الخير")};
    return captions;
}

const QStringList& announcements() {
    // The texts hold "\n", so each announcement reaches the room as more than one line.
    static const QStringList texts{
        QStringLiteral("أمسية شعرية الليلة الساعة التاسعة 🎤\nالكل مدعو"),
        QStringLiteral("Welcome to everyone who joined tonight! 🌙\nPlease keep the chat friendly."),
        QStringLiteral("Raise your hand ✋ to get a microphone place."),
    };
    return texts;
}

} // namespace tarnwick::devservice::demo
