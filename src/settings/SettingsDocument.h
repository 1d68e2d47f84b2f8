#pragma once

// The settings document (settings.config): load, save, the first-run rule and the scrambled
// FTP password. The values live in one state object that the configure page binds to.

#include "output/WatermarkInfo.h"
#include "settings/FtpStorage.h"
#include "xml/XMLObjects.h"

#include <QString>

struct TLastRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TLastRect&) const = default;
};

struct TTagSettings
{
    bool Enabled = false;
    QString Data;
    bool operator==(const TTagSettings&) const = default;
};

struct TSettingsState
{
    // The configure page's controls. A box whose stored index is outside its list shows no
    // selection (-1) and is saved as such.
    int WhatIndex = 1;          // CaptureKind
    int WhereIndex = 0;         // StorageKind
    bool OptionsEnabled = true; // the Options button beside the Where box
    bool Prompt = false;
    bool Autorun = true;
    bool Warn = false;
    double Compression = 80;    // the slide bar position, 0 to 100 in steps of 1
    int ScaleIndex = 0;         // ScaleKind
    QString ScaleText;          // the value of the current scale type
    bool ScaleEditEnabled = false;

    // The main window's fields.
    IDocumentPtr SettingsDocument;
    QString DiskFolder; // always ends in "/"
    TFtpStorage FtpStorage;
    TLastRect LastRect;
    int CaptureCount = 0;
    TWatermarkInfo WatermarkSettings;
    TTagSettings TagSettings;
    bool ShowQuickStart = false;
};

// The name of the autostart entry.
inline constexpr const char* AutorunName = "kelpo";

void LoadSettings(TSettingsState& state);
// Writes what the configure page owns, sets the autorun entry and saves the file. An autorun
// failure raises before the file is saved; a save failure raises and keeps the old file.
void SaveSettings(TSettingsState& state);
// The save step alone, as the dialogs that store their own keys use it: format, reparse, and
// write the file (owner-only, replaced atomically).
void SaveSettingsFile(TSettingsState& state);

// The change handlers LoadSettings runs: Options enabled for FTP and disk; the scale edit
// filled from the stored key of the chosen type (stored with its default when missing).
void WhereBoxChanged(TSettingsState& state);
void ScaleBoxChanged(TSettingsState& state);

// The dialogs' own keys, written into the document and saved at once.
void StoreFtpStorage(TSettingsState& state);
void StoreWatermarkSettings(TSettingsState& state);
void StoreTagSettings(TSettingsState& state);

void SetAutorun(bool on);

// The identity of this user on this computer: host name + "\" + the user's name in the password
// database (LogOnUserName), so that a start without USER or LOGNAME is the same user.
QString CurrentIdentity();

QString ScramblePassword(const QString& plain);
QString UnscramblePassword(const QString& stored);
QString ScrambleBytes(const QByteArray& plain);
QByteArray UnscrambleBytes(const QString& stored);

// Once a damaged settings file was set aside at load, the text telling the user where it is;
// empty afterwards and when nothing happened.
QString TakeSetAsideNotice();

// The slide bar's rule: clamped to 0..100 and rounded to whole steps, halves to even.
double SlidePosition(double value);
