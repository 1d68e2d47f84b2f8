#pragma once

// Files the program makes itself. Each is created exclusively (never an existing file, never
// through a link someone placed at the name), written only through the descriptor that created
// it and never reopened by name, so no other process can swap what is written.

#include <QByteArray>
#include <QString>

class TNewFile
{
public:
    // Creates folder/prefix + six random letters or digits for writing, with mode less the user's
    // umask (the mode any new file of the user gets with the default 0666).
    TNewFile(const QString& folder, const QString& prefix, int mode = 0666);
    // Closes the file and removes it unless it was renamed into place.
    ~TNewFile();
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;

    bool IsOpen() const { return m_descriptor >= 0; }
    const QString& Path() const { return m_path; }
    // The system's code and text for the step that failed.
    int ErrorCode() const { return m_errorCode; }
    const QString& ErrorString() const { return m_error; }

    // Each step is checked: false when it did not do all it should (a full disk shows here).
    bool Write(const QByteArray& data);
    // Appends the bytes of the file at source.
    bool CopyFrom(const QString& source);
    bool SetMode(int mode);
    bool Sync();
    bool Close();
    // Renames the closed file to target, replacing whatever is there; false leaves it here.
    bool RenameTo(const QString& target);

private:
    bool Fail(int code);

    int m_descriptor = -1;
    QString m_path;
    int m_errorCode = 0;
    QString m_error;
    bool m_remove = true;
};

// The name a temporary file beside fileName starts with, followed by the six random
// characters: hidden, and of a form no user would choose, so that only files the program made
// are ever taken for its leftovers.
QString TemporaryPrefix(const QString& fileName);

// The file a replacement of path is written to: path itself, or where it points when it is a
// link (a file kept among the user's own files elsewhere stays a link).
QString FileBehind(const QString& path);

// The permission bits of the file at path, or -1 when there is none.
int FileMode(const QString& path);

// Makes a rename in folder durable; a failure changes nothing that could be mended.
void SyncFolder(const QString& folder);

// Copies source to target (FileBehind) as a new file of the user (its mode is not copied),
// replacing target only once every byte is written. On failure target is unchanged and error (when
// given) tells why.
bool CopyFileAsNew(const QString& source, const QString& target, QString* error = nullptr);

// The same with data for the new file's bytes.
bool WriteFileAsNew(const QByteArray& data, const QString& target, QString* error = nullptr);
