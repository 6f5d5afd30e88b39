/*
 * Gets a file's metadata rows by running one Metadata request in the decoder pool on a duplicated
 * descriptor. A file that cannot be opened or has no bytes returns early without a log entry,
 * while a refusal, whether kept from before or fresh from the pool, is logged. Callers tell
 * success by the read flag, since a file may be read and still have no rows.
 */
#include "workermetadata.h"

#include "decoderlimits.h"
#include "decoderpool.h"
#include "pluginlog.h"
#include "readverdicts.h"
#include "workerprocess.h"

#include <QFile>

WorkerMetadata::Rows WorkerMetadata::exifRows(const QString &path)
{
    Rows result;
    QFile opened(path);
    // A file that cannot be opened has no metadata to speak of.
    if (!opened.open(QIODevice::ReadOnly) || opened.isSequential()) {
        result.reason = QStringLiteral("the file cannot be opened");
        return result;
    }
    const WorkerProcess::Descriptor file = WorkerProcess::duplicate(opened.handle());
    const qint64 fileBytes = file.isValid() ? WorkerProcess::sizeOf(file.get()) : -1;
    const QByteArray identity = ReadVerdicts::fileIdentity(path, file.get());
    if (fileBytes <= 0 || identity.isEmpty()) {
        result.reason = QStringLiteral("the file is empty");
        return result;
    }
    ReadVerdicts &verdicts = ReadVerdicts::instance();
    result.reason = verdicts.metadataRefusal(identity);
    if (!result.reason.isEmpty()) {
        logMetadataRefusal(path, result.reason);
        return result;
    }
    DecoderProtocol::Request request;
    request.kind = DecoderProtocol::Kind::Metadata;
    request.fileBytes = fileBytes;
    DecoderPool::Result answer =
        DecoderPool::instance().run(request, file.get(), DecoderLimits::metadata(fileBytes));
    if (!answer.ok) {
        result.reason = answer.reason;
        // Only a failure that lies with the file is kept; after another one the next call asks a
        // worker again.
        if (answer.aboutFile)
            verdicts.setMetadataRefused(identity, answer.reason);
        logMetadataRefusal(path, answer.reason);
        return result;
    }
    result.read = true;
    result.rows = std::move(answer.answer.rows);
    return result;
}
