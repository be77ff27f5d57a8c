// SPDX-License-Identifier: MIT
// tarnwick-devservice: a local stand-in for the hosted service, for development, demos and tests.
#include "Version.h"
#include "devservice/app/DevService.h"
#include "devservice/demo/DemoAccounts.h"
#include "devservice/demo/DemoData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTextStream>
#include <csignal>

using namespace tarnwick::devservice;

namespace {

// What parse hands back on success; main gives its options to DevService unchanged.
struct Parsed {
    DevServiceOptions options;
};

// Reads every option, checks its form and range, and fills the options; the first bad value writes
// one line to err and yields nullopt, which main turns into exit code 2. Options left unset keep
// the defaults declared here or those DevServiceOptions starts with.
std::optional<Parsed> parse(const QCoreApplication& app, QTextStream& err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-in for the Tarnwick service (REST API and room hub)."));
    parser.addHelpOption();
    // Port 0 passes the check below; DevServiceProcess starts the service with it and learns the
    // real port from the banner.
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (default 5080)."),
                                  QStringLiteral("port"), QStringLiteral("5080"));
    // The default of 28800 seconds is 8 hours.
    const QCommandLineOption ttl(
        QStringLiteral("session-ttl"),
        QStringLiteral("Lifetime of room session tokens in seconds (default 28800)."),
        QStringLiteral("seconds"), QStringLiteral("28800"));
    // No default: the seed is applied only when the option is given.
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Makes ids and the demo's choices repeatable."),
                                  QStringLiteral("number"));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("No scripted members (for tests)."));
    const QCommandLineOption envelope(
        QStringLiteral("envelope"),
        QStringLiteral("Success answers: mixed (default), always or never wrapped in data."),
        QStringLiteral("mode"), QStringLiteral("mixed"));
    const QCommandLineOption country(
        QStringLiteral("country"),
        QStringLiteral("Country the service takes local clients to be in (default SA)."),
        QStringLiteral("code"), QStringLiteral("SA"));
    // The three media options are checked together: setting any one of them requires all three.
    const QCommandLineOption mediaUrl(QStringLiteral("media-url"),
                                      QStringLiteral("LiveKit server address (ws:// or wss://)."),
                                      QStringLiteral("url"));
    const QCommandLineOption mediaKey(QStringLiteral("media-key"), QStringLiteral("LiveKit API key."),
                                      QStringLiteral("key"));
    const QCommandLineOption mediaSecret(QStringLiteral("media-secret"),
                                         QStringLiteral("LiveKit API secret."), QStringLiteral("secret"));
    const QCommandLineOption logRequests(
        QStringLiteral("log-requests"),
        QStringLiteral("Prints one line per REST request (method, path, status)."));
    // --load-rate and --load-room are read only when --load-members is given.
    const QCommandLineOption loadMembers(
        QStringLiteral("load-members"), QStringLiteral("For benchmarks: this many extra members send lines."),
        QStringLiteral("count"));
    const QCommandLineOption loadRate(
        QStringLiteral("load-rate"),
        QStringLiteral("Lines per second the load members send together (default 10)."),
        QStringLiteral("lines"), QStringLiteral("10"));
    const QCommandLineOption loadRoom(QStringLiteral("load-room"),
                                      QStringLiteral("Room id for the load (default the English Chat room)."),
                                      QStringLiteral("id"));
    // Defaulting to the client's own version makes the manifest offer nothing newer, so no update
    // is offered unless this is raised.
    const QCommandLineOption updateVersion(
        QStringLiteral("update-version"),
        QStringLiteral("Version the update manifest offers (default " TARNWICK_VERSION
                       ", the client's own: no update)."),
        QStringLiteral("version"), QStringLiteral(TARNWICK_VERSION));
    const QCommandLineOption updateNotes(QStringLiteral("update-notes"),
                                         QStringLiteral("Release notes of the offered update."),
                                         QStringLiteral("text"));
    const QCommandLineOption updateFile(QStringLiteral("update-file"),
                                        QStringLiteral("Installer file the update manifest offers."),
                                        QStringLiteral("path"));
    const QCommandLineOption updateSignature(
        QStringLiteral("update-signature"),
        QStringLiteral("The installer's signature, a .minisig file made by minisign."),
        QStringLiteral("path"));
    const QCommandLineOption updateWithoutLength(
        QStringLiteral("update-without-length"),
        QStringLiteral("Sends the installer in chunks, without a Content-Length."));
    const QCommandLineOption updateSilent(QStringLiteral("update-silent"),
                                          QStringLiteral("Never answers the update manifest request."));
    parser.addOptions({port, ttl, seed, quiet, envelope, country, mediaUrl, mediaKey, mediaSecret,
                       logRequests, loadMembers, loadRate, loadRoom, updateVersion, updateNotes, updateFile,
                       updateSignature, updateWithoutLength, updateSilent});
    // QCommandLineParser::process ends the program itself on --help or an unknown option, so the
    // checks below only ever see parsed values.
    parser.process(app);

    Parsed parsed;
    bool ok = false;
    // toUInt rejects signs and other text, so "-1" fails here; "70000" converts but fails the
    // upper bound.
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!ok || portNumber > 65535) {
        err << "--port must be a number from 0 to 65535\n";
        return std::nullopt;
    }
    parsed.options.port = static_cast<quint16>(portNumber);
    const qlonglong seconds = parser.value(ttl).toLongLong(&ok);
    // One year is 365 * 24 * 3600 = 31536000 seconds; 0 and negative values are refused.
    if (!ok || seconds < 1 || seconds > 365LL * 24 * 3600) {
        err << "--session-ttl must be a number of seconds from 1 to one year\n";
        return std::nullopt;
    }
    parsed.options.service.sessionLifetime = std::chrono::seconds{seconds};
    if (parser.isSet(seed)) {
        const quint64 value = parser.value(seed).toULongLong(&ok);
        if (!ok) {
            err << "--seed must be a whole number\n";
            return std::nullopt;
        }
        parsed.options.seed = value;
    }
    // Only mixed, always and never pass; mixed sets nothing and leaves the mode DevServiceOptions
    // starts with.
    const QString mode = parser.value(envelope);
    if (mode == QLatin1String("always"))
        parsed.options.envelope = api::EnvelopeMode::Always;
    else if (mode == QLatin1String("never"))
        parsed.options.envelope = api::EnvelopeMode::Never;
    else if (mode != QLatin1String("mixed")) {
        err << "--envelope must be mixed, always or never\n";
        return std::nullopt;
    }
    // Trimmed and upper-cased before the check, so " sa " becomes "SA" and passes, while "SAU"
    // fails on length.
    const QString code = parser.value(country).trimmed().toUpper();
    if (code.size() != 2 || !code[0].isLetter() || !code[1].isLetter()) {
        err << "--country must be a two-letter code\n";
        return std::nullopt;
    }
    parsed.options.service.localCountry = code;
    if (parser.isSet(mediaUrl) || parser.isSet(mediaKey) || parser.isSet(mediaSecret)) {
        const QString url = parser.value(mediaUrl);
        if (!(url.startsWith(QLatin1String("ws://")) || url.startsWith(QLatin1String("wss://"))) ||
            parser.value(mediaKey).isEmpty() || parser.value(mediaSecret).isEmpty()) {
            err << "--media-url (ws:// or wss://), --media-key and --media-secret go together\n";
            return std::nullopt;
        }
        parsed.options.service.media = MediaServer{url, parser.value(mediaKey), parser.value(mediaSecret)};
    }
    // Scripted members run unless --quiet is set.
    parsed.options.scripted = !parser.isSet(quiet);
    if (parser.isSet(loadMembers)) {
        LoadOptions load;
        load.members = parser.value(loadMembers).toInt(&ok);
        // Accepts 1 to 10000; toInt failing on non-numeric text also lands here.
        if (!ok || load.members < 1 || load.members > 10000) {
            err << "--load-members must be a number from 1 to 10000\n";
            return std::nullopt;
        }
        // Fractions pass, so 0.5 means one line every two seconds across all load members
        // together.
        load.linesPerSecond = parser.value(loadRate).toDouble(&ok);
        if (!ok || load.linesPerSecond <= 0 || load.linesPerSecond > 100000) {
            err << "--load-rate must be a positive number of lines per second (at most 100000)\n";
            return std::nullopt;
        }
        // A QUuid built from unparsable text is null, so the isNull check catches a bad
        // --load-room; without the option the English demo room is used.
        load.roomId = parser.isSet(loadRoom) ? QUuid(parser.value(loadRoom)) : demo::rooms::english;
        if (load.roomId.isNull()) {
            err << "--load-room must be a room id\n";
            return std::nullopt;
        }
        parsed.options.load = load;
    }
    // The update feed is filled on every run, not only when an installer is offered.
    UpdateFeedOptions& updates = parsed.options.updates;
    updates.version = parser.value(updateVersion);
    updates.notes = parser.value(updateNotes);
    updates.withoutLength = parser.isSet(updateWithoutLength);
    updates.silent = parser.isSet(updateSilent);
    // Comparing the two flags rejects either one given without the other.
    if (parser.isSet(updateFile) != parser.isSet(updateSignature)) {
        err << "--update-file and --update-signature go together\n";
        return std::nullopt;
    }
    if (parser.isSet(updateFile)) {
        QFile signature(parser.value(updateSignature));
        // The installer only has to name an existing regular file and is kept by path; the
        // signature is opened and its whole content read into memory now.
        if (!QFileInfo(parser.value(updateFile)).isFile() || !signature.open(QIODevice::ReadOnly)) {
            err << "--update-file and --update-signature must name readable files\n";
            return std::nullopt;
        }
        updates.file = parser.value(updateFile);
        updates.signature = signature.readAll();
    }
    // Request lines carry paths only, never query strings or headers, so no token reaches the log.
    QLoggingCategory::setFilterRules(parser.isSet(logRequests) ? QStringLiteral("devservice.*.debug=true")
                                                               : QStringLiteral("devservice.*.debug=false"));
    return parsed;
}

void printBanner(QTextStream& out, const DevService& service) {
    out << "tarnwick-devservice listening on " << service.origin() << "\n"
        << "  REST API " << service.origin() << "/api/v1, room hub " << service.origin() << "/hub/rooms\n"
        << "  Update manifest " << service.origin() << "/updates/latest.json\n"
        << "  Demo accounts (in every room; the room password for root is " << demo::demoRoomPassword()
        << "):\n";
    // One row per demo account; leftJustified pads username and password to 12 columns but does
    // not cut longer ones.
    for (const demo::DemoAccount& account : demo::demoAccounts())
        out << "    " << account.username.leftJustified(12) << ' ' << account.password.leftJustified(12)
            << ' ' << wireName(account.rank) << (account.masterGirl ? " (master girl)" : "")
            << (account.locked ? " (locked)" : "") << "\n";
    // Flushing makes the banner reach a pipe at once, which a process waiting for the address line
    // depends on.
    out.flush();
}

} // namespace

// Exit codes: 2 for refused options, 1 when the service fails to start, otherwise whatever the
// event loop returns.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-devservice"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Options are checked before any service object exists, so a bad option leaves nothing to tear
    // down.
    const auto parsed = parse(app, err);
    if (!parsed)
        return 2;

    // Stop cleanly on Ctrl+C or a kill from the run script.
    for (const int signal : {SIGINT, SIGTERM})
        std::signal(signal, [](int) { QCoreApplication::quit(); });

    // Declared before the service, so it is destroyed after the service that is built with it.
    SystemClock clock;
    DevService service(clock, parsed->options);
    // On failure the port that was asked for is printed with the service's errorString.
    if (!service.start()) {
        err << "Cannot listen on 127.0.0.1:" << parsed->options.port << ": " << service.errorString() << "\n";
        return 1;
    }
    // The banner comes only after start succeeded, so a failed start never prints a listening
    // line.
    printBanner(out, service);
    return app.exec();
}
