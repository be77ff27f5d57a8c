// SPDX-License-Identifier: MIT
#include "host/updater/Minisign.h"

#include <QIODevice>
#include <QList>
#include <sodium.h>

namespace tarnwick {
namespace {

// Field sizes in bytes: an 8-byte key id, plus libsodium's Ed25519 signature (64) and public key
// (32) sizes.
constexpr qsizetype kKeyIdSize = 8;
constexpr qsizetype kSignatureSize = crypto_sign_BYTES;
constexpr qsizetype kKeySize = crypto_sign_PUBLICKEYBYTES;

// Trims surrounding whitespace, then fails on any invalid character instead of skipping it.
std::expected<QByteArray, QString> strictBase64(QByteArrayView text) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toByteArray().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::unexpected(QStringLiteral("not valid base64"));
    return *decoded;
}

// The non-empty lines of a minisign file, without their line ends.
QList<QByteArray> lines(const QByteArray& text) {
    QList<QByteArray> out;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

bool initSodium() {
    // The function-local static runs sodium_init once. A failure is remembered and never retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

// A key line decodes to 2 + 8 + 32 = 42 bytes: the "Ed" algorithm tag, then the key id, then the
// key.
std::expected<MinisignPublicKey, QString> MinisignPublicKey::fromKeyLine(QStringView line) {
    const auto decoded = strictBase64(line.toUtf8());
    if (!decoded || decoded->size() != 2 + kKeyIdSize + kKeySize)
        return std::unexpected(QStringLiteral("the public key line is malformed"));
    if (!decoded->startsWith("Ed"))
        return std::unexpected(QStringLiteral("the public key is not an Ed25519 minisign key"));
    return MinisignPublicKey{decoded->mid(2, kKeyIdSize), decoded->mid(2 + kKeyIdSize)};
}

// The setting is a whole public key file, base64-encoded once more. It must hold exactly two
// non-empty lines: an untrusted comment and the key line.
std::expected<MinisignPublicKey, QString> MinisignPublicKey::fromSetting(const QString& base64File) {
    const auto file = strictBase64(base64File.toUtf8());
    if (!file)
        return std::unexpected(QStringLiteral("the public key setting is not base64"));
    const QList<QByteArray> fileLines = lines(*file);
    if (fileLines.size() != 2 || !fileLines[0].startsWith("untrusted comment:"))
        return std::unexpected(QStringLiteral("the public key setting is not a minisign public key file"));
    return fromKeyLine(QString::fromLatin1(fileLines[1]));
}

// Expects exactly four non-empty lines: untrusted comment, signature line, trusted comment and
// global signature. The signature line must decode to 2 + 8 + 64 = 74 bytes.
std::expected<MinisignSignature, QString> MinisignSignature::fromFile(const QByteArray& text) {
    const QList<QByteArray> fileLines = lines(text);
    const QByteArray trustedPrefix = "trusted comment: ";
    if (fileLines.size() != 4 || !fileLines[0].startsWith("untrusted comment:") ||
        !fileLines[2].startsWith(trustedPrefix))
        return std::unexpected(QStringLiteral("the signature is not a minisign signature file"));
    const auto signatureLine = strictBase64(fileLines[1]);
    if (!signatureLine || signatureLine->size() != 2 + kKeyIdSize + kSignatureSize)
        return std::unexpected(QStringLiteral("the signature line is malformed"));
    const QByteArray algorithm = signatureLine->left(2);
    // "ED" sets `prehashed`, so verifyMinisign checks the signature against a 64-byte generichash
    // digest of the data. "Ed" checks it against the raw bytes.
    if (algorithm != "Ed" && algorithm != "ED")
        return std::unexpected(QStringLiteral("the signature algorithm is not supported"));
    const auto global = strictBase64(fileLines[3]);
    if (!global || global->size() != kSignatureSize)
        return std::unexpected(QStringLiteral("the trusted comment signature is malformed"));
    return MinisignSignature{algorithm == "ED", signatureLine->mid(2, kKeyIdSize),
                             signatureLine->mid(2 + kKeyIdSize),
                             QString::fromUtf8(fileLines[2].mid(trustedPrefix.size())), *global};
}

std::expected<MinisignSignature, QString> MinisignSignature::fromManifest(const QString& base64File) {
    const auto file = strictBase64(base64File.toUtf8());
    if (!file)
        return std::unexpected(QStringLiteral("the signature is not base64"));
    return fromFile(*file);
}

// Checks the key id first, then the signature over the data, then the signature over the trusted
// comment. `data` is read from its current position to the end.
std::expected<void, QString> verifyMinisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                            QIODevice& data) {
    if (!initSodium())
        return std::unexpected(QStringLiteral("the signature library could not start"));
    // A different key id refuses the file before any data is read.
    if (signature.keyId != key.keyId)
        return std::unexpected(QStringLiteral("the file was signed with another key"));

    const auto* publicKey = reinterpret_cast<const unsigned char*>(key.key.constData());
    const auto* fileSignature = reinterpret_cast<const unsigned char*>(signature.signature.constData());
    bool valid = false;
    // The prehashed path streams 64 KiB chunks into an unkeyed generichash with a 64-byte output.
    // The other path holds the whole file in memory.
    if (signature.prehashed) {
        crypto_generichash_state state;
        crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
        QByteArray chunk;
        while (!(chunk = data.read(1 << 16)).isEmpty())
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.constData()),
                                      static_cast<unsigned long long>(chunk.size()));
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash_final(&state, digest, sizeof digest);
        valid = crypto_sign_verify_detached(fileSignature, digest, sizeof digest, publicKey) == 0;
    } else {
        const QByteArray all = data.readAll();
        valid = crypto_sign_verify_detached(fileSignature,
                                            reinterpret_cast<const unsigned char*>(all.constData()),
                                            static_cast<unsigned long long>(all.size()), publicKey) == 0;
    }
    if (!valid)
        return std::unexpected(QStringLiteral("the file's signature does not match"));

    // The global signature covers the 64-byte file signature followed by the trusted comment.
    // Changing the comment, or pairing it with another file's signature, fails here.
    const QByteArray signed_ = signature.signature + signature.trustedComment.toUtf8();
    if (crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(signature.globalSignature.constData()),
            reinterpret_cast<const unsigned char*>(signed_.constData()),
            static_cast<unsigned long long>(signed_.size()), publicKey) != 0)
        return std::unexpected(QStringLiteral("the trusted comment's signature does not match"));
    return {};
}

} // namespace tarnwick
