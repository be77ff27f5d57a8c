// SPDX-License-Identifier: MIT
#include "foundation/account/AccountApi.h"

namespace tarnwick::account_api {
namespace {

// The key must name a catalogue entry, because findEndpoint's result is dereferenced without a
// check; its authorisation alone decides the request options.
RequestOptions catalogueOptions(QStringView key) {
    return optionsFor(findEndpoint(key)->authorization);
}

} // namespace

// Each call passes one key to both apiPath and catalogueOptions; a new endpoint must use the same
// key in both places.
AsyncResult<SignInAnswer> login(HttpClient& client, const LoginForm& form) {
    return client.post(apiPath(u"auth.login"), form.toJson(), decodeSignInAnswer,
                       catalogueOptions(u"auth.login"));
}

AsyncResult<SignInAnswer> registerAccount(HttpClient& client, const RegistrationForm& form) {
    return client.post(apiPath(u"auth.register"), form.toJson(), decodeSignInAnswer,
                       catalogueOptions(u"auth.register"));
}

// The answer is decoded as a bare token record, not a SignInAnswer, because a refresh returns no
// user.
AsyncResult<AccountTokens> refresh(HttpClient& client, const QString& refreshToken) {
    return client.post(apiPath(u"auth.refresh"), QJsonObject{{"refreshToken", refreshToken}},
                       decodeAccountTokens, catalogueOptions(u"auth.refresh"));
}

// With no token, the body still carries refreshToken, set to JSON null. No decoder is given, so
// the raw JSON answer is returned.
AsyncResult<QJsonValue> logout(HttpClient& client, const std::optional<QString>& refreshToken) {
    const QJsonValue token = refreshToken ? QJsonValue(*refreshToken) : QJsonValue(QJsonValue::Null);
    return client.post(apiPath(u"auth.logout"), QJsonObject{{"refreshToken", token}},
                       catalogueOptions(u"auth.logout"));
}

AsyncResult<AccountUser> currentUser(HttpClient& client) {
    return client.get(apiPath(u"auth.me"), decodeAccountUser, catalogueOptions(u"auth.me"));
}

} // namespace tarnwick::account_api
