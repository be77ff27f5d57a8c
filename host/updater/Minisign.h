// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <expected>

class QIODevice;

namespace tarnwick {

/// A minisign (Ed25519) public key: the key id and the 32-byte key.
struct MinisignPublicKey {
    QByteArray keyId; ///< 8 bytes
    QByteArray key;   ///< 32 bytes

    /// Reads the key setting: base64 of a minisign public-key file (a comment line and the key line).
    static std::expected<MinisignPublicKey, QString> fromSetting(const QString& base64File);
    /// Reads the key line itself (56 base64 characters).
    static std::expected<MinisignPublicKey, QString> fromKeyLine(QStringView line);
};

/// A minisign signature file: the file signature and the signature over it and the trusted comment.
struct MinisignSignature {
    bool prehashed = false; ///< "ED": the file's BLAKE2b-512 hash is signed; "Ed": the file itself
    QByteArray keyId;       ///< 8 bytes
    QByteArray signature;   ///< 64 bytes
    QString trustedComment;
    QByteArray globalSignature; ///< 64 bytes over signature + trusted comment

    /// Reads the signature as the update manifest gives it: base64 of the whole signature file.
    static std::expected<MinisignSignature, QString> fromManifest(const QString& base64File);
    /// Reads the signature file's text.
    static std::expected<MinisignSignature, QString> fromFile(const QByteArray& text);
};

/// Checks `data` (read from its current position to the end) against the signature and key.
/// Succeeds only when the key ids match and both the file and the trusted-comment signatures hold.
std::expected<void, QString> verifyMinisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                            QIODevice& data);

} // namespace tarnwick
