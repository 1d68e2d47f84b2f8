#pragma once

#include <QByteArray>
#include <QString>

// Values put into HTML attributes: &, ", < and > become entities.
QByteArray EscapeHtmlAttribute(const QByteArray& value);

// The img element of a web link: alt and src both the (escaped) address.
QByteArray LinkFragment(const QString& url);

// The "HTML Format" clipboard document around fragment, byte for byte: the seven-line header
// with StartHTML, EndHTML, StartFragment and EndFragment as eight-digit byte offsets, the
// fragment and the closing lines.
QByteArray BuildHtmlFormatDocument(const QByteArray& fragment);

// The plain HTML part of that document (from "<html>" to the end), for text/html.
QByteArray HtmlFromHtmlFormatDocument(const QByteArray& document);
