/*
 * Tests the per-name marker that tells a process whether it is the first holder, and the choice of
 * the runtime folder that holds it. A TGlobalData built for a name either takes the marker
 * (IsFirst, Locked and a mapped View of the requested size) or finds it already held, and its
 * destructor frees the marker for the next holder. The mapped file and the lock file are named
 * from that name in the runtime folder, and a failure to create either one raises
 * std::runtime_error with a fixed message.
 */
#include "platform/InstanceMarker.h"

#include "TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(TGlobalData, FirstHolderOnlyAndFreedAtDestruction)
{
    TempHome home;
    // Kept in a unique_ptr so the first holder can be destroyed in the middle of the test by
    // reset().
    auto first = std::make_unique<TGlobalData>(QStringLiteral("pixshelf"), 4);
    EXPECT_TRUE(first->IsFirst);
    EXPECT_TRUE(first->Locked);
    ASSERT_NE(first->View, nullptr);
    // The mapped file is sized to the 4 bytes requested.
    EXPECT_EQ(QFileInfo(home.runtimeDir() + QStringLiteral("/Mappixshelf")).size(), 4);
    EXPECT_TRUE(QFileInfo::exists(home.runtimeDir() + QStringLiteral("/Mutexpixshelf")));

    {
        TGlobalData second(QStringLiteral("pixshelf"), 4);
        EXPECT_FALSE(second.IsFirst);
        EXPECT_FALSE(second.Locked);
        TGlobalData other(QStringLiteral("other"), 4);
        EXPECT_TRUE(other.IsFirst) << "another name is another marker";
    }
    // A later copy's failed attempt must not have taken the marker from the first.
    TGlobalData third(QStringLiteral("pixshelf"), 4);
    EXPECT_FALSE(third.IsFirst);

    first.reset();
    TGlobalData next(QStringLiteral("pixshelf"), 4);
    EXPECT_TRUE(next.IsFirst);
}

TEST(TGlobalData, ReportsWhatCouldNotBeMade)
{
    const struct
    {
        const char* blocked; // a folder in the way of this file
        const char* message;
    } cases[] = {
        {"Mappixshelf", "Unable to create file mapping"},
        {"Mutexpixshelf", "Unable to create mutex"},
    };
    for (const auto& c : cases) {
        TempHome home;
        // A folder with the exact name of one file makes creating only that file fail, so each
        // case reaches its own error message.
        ASSERT_TRUE(QDir(home.runtimeDir()).mkdir(QString::fromLatin1(c.blocked)));
        try {
            TGlobalData data(QStringLiteral("pixshelf"), 4);
            ADD_FAILURE() << "no error with " << c.blocked << " blocked";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(RuntimeFolder, FallsBackToAPrivateFolderWhenTheSessionHasNoSafeOne)
{
    TempHome home;
    QTemporaryDir temp;
    // TMPDIR is pointed at a fresh folder so the fallback is made there. The old value is put back
    // at the end.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());

    // A runtime folder that only its owner can write is used as it is.
    EXPECT_EQ(RuntimeFolder(), home.runtimeDir());

    // Others may write here: somebody could plant the marker or the socket.
    QFile::setPermissions(home.runtimeDir(), QFileDevice::Permissions(0x7777));
    // The fallback is named after the program and the owner's numeric user id, for example the
    // suffix -1000 for uid 1000.
    const QString own = temp.path() + QStringLiteral("/pixshelf-") + QString::number(QFileInfo(home.path()).ownerId());
    EXPECT_EQ(RuntimeFolder(), own);
    // The fallback is created with no group or other permission bits.
    EXPECT_EQ(QFileInfo(own).permissions() & 0x0077, 0);

    // With XDG_RUNTIME_DIR unset, the same fallback is chosen, and a marker can be taken in it.
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RuntimeFolder(), own);
    {
        TGlobalData data(QStringLiteral("pixshelf"), 4);
        EXPECT_TRUE(data.IsFirst);
    }

    // A folder of that name that others can write to is not used either.
    QFile::setPermissions(own, QFileDevice::Permissions(0x7777));
    // An empty result means there is no usable folder, and building a TGlobalData then throws.
    EXPECT_EQ(RuntimeFolder(), QString());
    EXPECT_THROW(TGlobalData(QStringLiteral("pixshelf"), 4), std::runtime_error);

    if (oldTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

} // namespace
