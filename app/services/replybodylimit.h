#pragma once

#include <QtGlobal>

class QNetworkReply;

// Caps the body a reply may deliver: a reply whose announced length (Content-Length) or
// whose received bytes pass maxBytes is aborted as soon as that shows, so that no more
// than maxBytes plus one network read is ever held. The aborted reply then ends with
// QNetworkReply::OperationCanceledError and isReplyBodyTooLarge answers true for it.
// Call right after the request is sent; the reply's thread only.
void limitReplyBody(QNetworkReply *reply, qint64 maxBytes);

bool isReplyBodyTooLarge(const QNetworkReply *reply);
