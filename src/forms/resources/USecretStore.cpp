#include "forms/resources/USecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>

namespace vx {

namespace {

// The service name under which the desktop lists the program's passwords.
const QString secretService = QStringLiteral("VireoModel server connections");

// Runs the job to its end; the jobs only report through the event loop.
bool runJob(QKeychain::Job& Ajob) {
    if (!QCoreApplication::instance())
        return false;
    Ajob.setAutoDelete(false);
    // A store that is not a secret service (a plain file) is never used for passwords.
    Ajob.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&Ajob, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    Ajob.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return Ajob.error() == QKeychain::NoError;
}

TSecretStoreInterface* installedStore = nullptr;

} // namespace

bool TKeychainSecretStore::writeSecret(const std::string& Akey, const std::string& Asecret) {
    QKeychain::WritePasswordJob job(secretService);
    job.setKey(QString::fromStdString(Akey));
    job.setTextData(QString::fromStdString(Asecret));
    return runJob(job);
}

bool TKeychainSecretStore::readSecret(const std::string& Akey, std::string& Asecret) {
    QKeychain::ReadPasswordJob job(secretService);
    job.setKey(QString::fromStdString(Akey));
    if (!runJob(job))
        return false;
    Asecret = job.textData().toStdString();
    return true;
}

bool TKeychainSecretStore::deleteSecret(const std::string& Akey) {
    QKeychain::DeletePasswordJob job(secretService);
    job.setKey(QString::fromStdString(Akey));
    return runJob(job);
}

TSecretStoreInterface& secretStore() {
    static TKeychainSecretStore keychain;
    return installedStore ? *installedStore : keychain;
}

TSecretStoreInterface* setSecretStore(TSecretStoreInterface* Astore) {
    TSecretStoreInterface* previous = installedStore;
    installedStore = Astore;
    return previous;
}

} // namespace vx
