#pragma once

#include "transfer/FtpBatch.h"

// Fetches every remote "*.jpg" that has no thumbnail in the folder given as the one entry of
// Files, and turns it into one. Only adds: never uploads, never deletes anything remote.
class TFtpSynchronize : public TFtpBatch
{
public:
    ~TFtpSynchronize() override { WaitWhileBusy(); }

protected:
    void Execute() override;
};
