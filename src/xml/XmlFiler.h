#pragma once

// The typed-value reads and writes shared by element filers (keys are paths to child
// elements) and attribute filers (keys are attribute names).

#include "xml/XmlImpl.h"

namespace xmlimpl {

class TFiler : public IFiler
{
public:
    void ReadBinary(const QString& key, QIODevice& stream) override;
    void WriteBinary(const QString& key, QIODevice& stream) override;
    bool ReadBool(const QString& key, bool defaultValue, bool stored) override;
    void WriteBool(const QString& key, bool value) override;
    TDateTime ReadDate(const QString& key, TDateTime defaultValue, bool stored) override;
    void WriteDate(const QString& key, TDateTime value) override;
    TDateTime ReadDateTime(const QString& key, TDateTime defaultValue, bool stored) override;
    void WriteDateTime(const QString& key, TDateTime value) override;
    TDateTime ReadTime(const QString& key, TDateTime defaultValue, bool stored) override;
    void WriteTime(const QString& key, TDateTime value) override;
    double ReadFloat(const QString& key, double defaultValue, bool stored) override;
    void WriteFloat(const QString& key, double value) override;
    int ReadInteger(const QString& key, int defaultValue, bool stored) override;
    void WriteInteger(const QString& key, int value) override;
    QString ReadString(const QString& key, const QString& defaultValue, bool stored) override;
    void WriteString(const QString& key, const QString& value) override;
    QVariant ReadVariant(const QString& key) override;
    void WriteVariant(const QString& key, const QVariant& value) override;

protected:
    // The node that holds key's value: found (create false, null when missing) or forced.
    virtual xmlNodePtr Locate(const QString& key, bool create) = 0;
    virtual const TStatePtr& State() const = 0;
    virtual bool HoldsBinary() const = 0;

private:
    // With keepUnreadable, a text that does not read stays as it is instead of being replaced by
    // the default: a date of a locale this run does not know is still the user's date.
    template <typename T, typename Parse, typename Format>
    T Read(const QString& key, T defaultValue, bool stored, Parse parse, Format format, bool keepUnreadable = false);
    void Write(const QString& key, const QString& text);
};

} // namespace xmlimpl
