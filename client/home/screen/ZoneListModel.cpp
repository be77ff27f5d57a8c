// SPDX-License-Identifier: MIT
#include "home/screen/ZoneListModel.h"

#include "foundation/i18n/Translator.h"
#include "home/zones/ZonePicture.h"

namespace tarnwick {

ZoneListModel::ZoneListModel(const Translator& translator, QLocale locale, QUrl apiBase,
                             const PictureFailures& failures, QObject* parent)
    : QAbstractListModel(parent)
    , m_translator(translator)
    , m_locale(std::move(locale))
    , m_apiBase(std::move(apiBase))
    , m_failures(failures) {
    // A language switch changes the name, other-name and rooms texts, and a new failure changes
    // the picture role. Both cases re-emit every role of every row.
    connect(&translator, &Translator::languageChanged, this, &ZoneListModel::textsChanged);
    connect(&failures, &PictureFailures::changed, this, &ZoneListModel::textsChanged);
}

void ZoneListModel::setZones(QList<Zone> zones) {
    if (zones == m_zones)
        return;
    // This works as in the room list: the same ids in the same order only re-notify the rows, and
    // any other change resets the model.
    const bool sameRows = std::ranges::equal(zones, m_zones, {}, &Zone::id, &Zone::id);
    if (!sameRows)
        beginResetModel();
    m_zones = std::move(zones);
    if (sameRows)
        textsChanged(); // counts moved: keep the list (and its scroll position) in place
    else
        endResetModel();
}

// The id need not be in the list; an unknown id simply leaves no row selected.
void ZoneListModel::setSelected(const QString& zoneId) {
    if (zoneId == m_selected)
        return;
    m_selected = zoneId;
    // Only SelectedRole is re-notified, over all rows, because both the old and the new selected
    // row may be anywhere. An empty list emits nothing.
    if (!m_zones.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
}

int ZoneListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_zones.size());
}

QVariant ZoneListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Zone& zone = m_zones.at(index.row());
    // The language is read once per call, so the name, other name and rooms text of a row agree.
    const Language language = m_translator.language();
    switch (role) {
    case ZoneIdRole:
        return zone.id;
    case NameRole:
        return zone.name(language);
    case OtherNameRole:
        // Only Arabic and English are paired. The other name is English when the language is
        // Arabic, and Arabic for any other language.
        return zone.name(language == Language::Ar ? Language::En : Language::Ar);
    case PictureRole: {
        const auto picture = zonePictureUrl(zone, m_apiBase);
        // A failed address is replaced by an empty URL, which the view takes as no picture and
        // shows the fallback. Since PictureFailures::changed re-notifies all rows, a row drops its
        // picture as soon as the failure is remembered.
        return picture && !m_failures.hasFailed(*picture) ? *picture : QUrl();
    }
    case FallbackTextRole:
        return zonePictureFallback(zone);
    case FallbackEmojiRole:
        return zonePictureFallbackIsIcon(zone);
    case OnlineRole:
        return zone.onlineCount > 0;
    case OnlineTextRole:
        // The count is formatted with the locale given at construction, so group separators follow
        // that locale rather than the current language.
        return m_locale.toString(zone.onlineCount);
    case RoomsTextRole:
        // The count is substituted into the translated text on each call, which is why a language
        // change must re-notify this role.
        return m_translator.translate(u"home.rooms",
                                      {{QStringLiteral("count"), QString::number(zone.roomCount)}});
    case SelectedRole:
        return zone.id == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ZoneListModel::roleNames() const {
    return {
        {ZoneIdRole, "zoneId"},
        {NameRole, "name"},
        {OtherNameRole, "otherName"},
        {PictureRole, "picture"},
        {FallbackTextRole, "fallbackText"},
        {FallbackEmojiRole, "fallbackEmoji"},
        {OnlineRole, "online"},
        {OnlineTextRole, "onlineText"},
        {RoomsTextRole, "roomsText"},
        {SelectedRole, "selected"},
    };
}

// Roles are left empty, meaning all roles, since a language change affects several of them at
// once.
void ZoneListModel::textsChanged() {
    if (!m_zones.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

} // namespace tarnwick
