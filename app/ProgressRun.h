#pragma once

// A long job (a bookmark import) on a thread of its own while the window waits: a dialog with a
// progress bar and "Cancel" shows once the job takes longer than a moment, and the window keeps
// drawing meanwhile. The user's keys and clicks go to that dialog alone.

#include "browsers/BookmarkProgress.h"

#include <QString>
#include <chrono>
#include <functional>

class QWidget;

// Runs Job and waits until it ends; what Job throws is thrown here, after the thread has ended.
// "Cancel" asks Job to stop through its progress's stop token (Job then throws
// EBookmarkCancelled). The dialog, over Owner, shows Label, after ShowAfter has passed.
void RunWithProgress(QWidget* Owner, const QString& Label,
                     const std::function<void(const TBookmarkProgress& Progress)>& Job,
                     std::chrono::milliseconds ShowAfter = std::chrono::milliseconds(400));
