// SPDX-License-Identifier: MIT
#include "devservice/domain/PasswordHash.h"

#include "devservice/core/Random.h"

#include <QCryptographicHash>
#include <QUuid>

namespace tarnwick::devservice {

// The salt is a fresh random UUID in its 16-byte RFC 4122 form, so two accounts with the same
// password get different digests.
PasswordHash PasswordHash::of(const QString& password, Random& random) {
    PasswordHash hash;
    hash.m_salt = random.uuid().toRfc4122();
    hash.m_digest = digest(hash.m_salt, password);
    return hash;
}

QByteArray PasswordHash::digest(const QByteArray& salt, const QString& password) {
    // SHA-256 over the salt bytes followed by the UTF-8 password always gives 32 bytes, so a
    // candidate and a stored digest are the same length.
    return QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256);
}

bool PasswordHash::matches(const QString& password) const {
    // A default-constructed hash has an empty digest and matches no password, not even an empty
    // one.
    if (!isSet())
        return false;
    const QByteArray candidate = digest(m_salt, password);
    // Compare every byte so the time taken says nothing about where they differ.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < candidate.size(); ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ m_digest[i]);
    return difference == 0;
}

} // namespace tarnwick::devservice
