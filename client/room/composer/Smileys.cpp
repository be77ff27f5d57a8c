// SPDX-License-Identifier: MIT
#include "room/composer/Smileys.h"

#include <array>

namespace tarnwick {

using namespace Qt::StringLiterals;

// Joined sequences (a face with spiral eyes, the gendered people, the couple) are written with
// their zero-width joiners, so each is one smiley.
std::span<const SmileyGroup> smileyGroups() {
    // Built once on the first call, as a function-local static, and kept for the program's life.
    // Class template argument deduction makes this a std::array of four SmileyGroup values, whose
    // order is the picker's tab order: smileys, people, love, objects. Each group carries its id,
    // the translation key of its tab's tooltip, its tab icon and its entries in picker order.
    // Entries are built with the u"..."_s literal, so each is a QString of UTF-16 units; a joined
    // sequence is several code points yet one entry.
    static const std::array groups{
        SmileyGroup{QStringLiteral("smileys"), QStringLiteral("emoji.smileys"), QStringLiteral("😀"),
                    QStringList{u"🙂"_s, u"😀"_s,    u"😁"_s,    u"😬"_s,    u"😂"_s,        u"😆"_s,
                                u"😅"_s,    u"🤭"_s, u"😉"_s,    u"😚"_s,    u"😵\u200D💫"_s, u"😱"_s,
                                u"😜"_s,    u"😝"_s,    u"🤑"_s, u"🤪"_s, u"😭"_s,        u"😟"_s,
                                u"😰"_s,    u"😕"_s,    u"🤓"_s, u"😎"_s,    u"🤔"_s,     u"🤐"_s,
                                u"😲"_s,    u"🤫"_s, u"🤗"_s, u"😊"_s,    u"😍"_s,        u"😘"_s,
                                u"🤯"_s, u"😮"_s,    u"😡"_s,    u"😇"_s,    u"🤢"_s,     u"🤮"_s,
                                u"🤧"_s, u"🤕"_s, u"😏"_s,    u"😔"_s,    u"😴"_s,        u"😌"_s,
                                u"😋"_s,    u"🤩"_s, u"🤠"_s, u"😈"_s,    u"🧐"_s,     u"🥺"_s}},
        SmileyGroup{QStringLiteral("people"), QStringLiteral("emoji.people"), QStringLiteral("👋"),
                    QStringList{u"😺"_s,       u"😸"_s,    u"😹"_s,    u"😻"_s, u"🙀"_s,       u"😼"_s,
                                u"😽"_s,       u"😿"_s,    u"😾"_s,    u"🙈"_s, u"🙉"_s,       u"🙊"_s,
                                u"🦉"_s,    u"🐶"_s,    u"🐧"_s,    u"🐤"_s, u"🐢"_s,       u"🐸"_s,
                                u"🕷️"_s, u"🦊"_s, u"🦋"_s, u"👌"_s, u"👋"_s,       u"🖐️"_s,
                                u"🙌"_s,       u"👏"_s,    u"💪"_s,    u"👊"_s, u"✋"_s,       u"✌️"_s,
                                u"🤝"_s,    u"🙏"_s,    u"✊"_s,    u"🍰"_s, u"🍟"_s,       u"🥪"_s,
                                u"🥛"_s,    u"🧀"_s, u"🍕"_s,    u"🍔"_s, u"🌶️"_s, u"💵"_s,
                                u"🎻"_s,       u"⏳"_s,    u"🎱"_s,    u"🎭"_s, u"🤡"_s,    u"👍"_s}},
        SmileyGroup{QStringLiteral("love"), QStringLiteral("emoji.love"), QStringLiteral("❤️"),
                    QStringList{u"❤️"_s,
                                u"💔"_s,
                                u"💕"_s,
                                u"💞"_s,
                                u"💝"_s,
                                u"💖"_s,
                                u"💘"_s,
                                u"💗"_s,
                                u"💓"_s,
                                u"💋"_s,
                                u"💌"_s,
                                u"💟"_s,
                                u"💑"_s,
                                u"🌷"_s,
                                u"🥀"_s,
                                u"🌹"_s,
                                u"💐"_s,
                                u"🧡"_s,
                                u"💎"_s,
                                u"💍"_s,
                                u"🎁"_s,
                                u"🎂"_s,
                                u"🎄"_s,
                                u"🎆"_s,
                                u"🎇"_s,
                                u"🎈"_s,
                                u"🎉"_s,
                                u"🍷"_s,
                                u"💅"_s,
                                u"🍹"_s,
                                u"🍩"_s,
                                u"🍦"_s,
                                u"🍻"_s,
                                u"👼"_s,
                                u"🕯️"_s,
                                u"🍬"_s,
                                u"👜"_s,
                                u"👒"_s,
                                u"👗"_s,
                                u"💄"_s,
                                u"💃"_s,
                                u"👸"_s,
                                u"💁\u200D♀️"_s,
                                u"🙆\u200D♂️"_s,
                                u"👶"_s,
                                u"🤦\u200D♀️"_s,
                                u"👩\u200D❤️\u200D👨"_s,
                                u"🤦"_s}},
        SmileyGroup{QStringLiteral("objects"), QStringLiteral("emoji.objects"), QStringLiteral("💡"),
                    QStringList{u"🎲"_s,       u"🎼"_s,       u"🚬"_s,    u"🚭"_s,    u"💣"_s,       u"💥"_s,
                                u"🔪"_s,       u"🗡️"_s, u"🕋"_s, u"🕌"_s, u"🥊"_s,    u"🔫"_s,
                                u"👻"_s,       u"👺"_s,       u"😷"_s,    u"🌙"_s,    u"💤"_s,       u"💨"_s,
                                u"💩"_s,       u"💡"_s,       u"💰"_s,    u"💲"_s,    u"🗝️"_s, u"🔔"_s,
                                u"🛎️"_s, u"🏅"_s,    u"🥇"_s, u"🥈"_s, u"🥉"_s,    u"🏆"_s,
                                u"💫"_s,       u"🚀"_s,       u"👮"_s,    u"🔦"_s,    u"⭐"_s,       u"🤢"_s,
                                u"👓"_s,       u"🥁"_s,    u"🔥"_s,    u"👞"_s,    u"🔨"_s,       u"🚦"_s,
                                u"⚡"_s,       u"☄️"_s,  u"🍳"_s,    u"☕"_s,    u"🍿"_s,    u"⚽"_s}},
    };
    // The array converts to a read-only span over its four groups. The span points into the static
    // array, so no copy of the groups is made and it stays valid for as long as the program runs;
    // callers read the groups in place and cannot change them. Every call answers the same
    // storage, so all picker code sees the same four groups in the same order.
    return groups;
}

} // namespace tarnwick
