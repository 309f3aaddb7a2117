// The look through the folders the user picks for the files a playlist misses: every file
// under them listed into a FileIndex, breadth-first, on several threads, in the background.
// Portable: the system's listing of a folder comes in through FolderWalker.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/file_index.h"

namespace sonvista {

// Lists one folder. Asked from several threads at once.
class FolderWalker {
  public:
    // Called for each entry of the folder but "." and "..": its name, whether it is a folder,
    // and whether it is a reparse point (a junction, a symbolic link, a mount point).
    using Entry = std::function<void(std::u16string_view name, bool isFolder, bool isReparse)>;
    virtual ~FolderWalker() = default;
    // Lists `folder`, a full path that ends with a separator. False when it cannot be listed,
    // or only in part; the entries given before then are not used. May stop early once `stop`
    // is requested.
    virtual bool ListFolder(const std::u16string& folder, const Entry& entry,
                            std::stop_token stop) = 0;
};

// The folders a look starts from: each with '/' made '\' and without a separator at its end
// (but a drive's root, "D:\"); one that lies inside another (case-blind, as FoldCase folds) or
// repeats it left out, so that no file is found twice.
std::vector<std::u16string> TopFolders(std::vector<std::u16string> folders);

// How far a look has come.
struct LookProgress {
    std::size_t files = 0;    // found so far
    std::size_t folders = 0;  // listed so far
    std::size_t failed = 0;   // that could not be listed
    std::u16string folder;    // the one looked in last, ending with a separator
};

// One look at a time, in the background. A reparse point is never followed into, so no folder
// is listed twice and no loop is possible. The owner calls everything here from one thread;
// the look's threads share nothing with it but what the look itself holds, so that Cancel
// returns at once, whatever call its threads sit in.
class FileLook {
  public:
    enum class State { Idle, Looking, Done, OutOfMemory, Cancelled };

    // `threads`: how many threads list folders at once.
    explicit FileLook(std::shared_ptr<FolderWalker> walker, unsigned threads = DefaultThreads());
    ~FileLook() { Cancel(); }
    FileLook(const FileLook&) = delete;
    FileLook& operator=(const FileLook&) = delete;

    // Cancels the look before, and starts looking through `folders` (see TopFolders).
    void Start(std::vector<std::u16string> folders);
    State Poll() const;
    LookProgress Progress() const;
    // Waits until the look is over, or until `stop` is requested, which cancels it; its state.
    State Wait(std::stop_token stop = {});
    // Stops the look at once: no folder is listed after it, and the threads still inside a
    // call let go of what they found when they come back.
    void Cancel() noexcept;
    // Once Done: the index of every file found, sealed; the look keeps nothing of it.
    std::unique_ptr<FileIndex> TakeIndex();

    // As many as the checks use on a local disk (ThreadedCheckRunner::DefaultWorkers).
    static unsigned DefaultThreads();

  private:
    struct Job;
    static void Work(const std::shared_ptr<Job>& job);

    const std::shared_ptr<FolderWalker> walker_;
    const unsigned threads_;
    std::shared_ptr<Job> job_;
    std::vector<std::thread> running_;
    State cancelled_ = State::Idle;  // what Poll says without a job
};

// The whole look in one call: the index of the files under `folders`, or null when `stop` was
// requested (returned at once) or memory ran out.
std::unique_ptr<FileIndex> LookForFiles(std::vector<std::u16string> folders,
                                        std::shared_ptr<FolderWalker> walker,
                                        std::stop_token stop = {},
                                        unsigned threads = FileLook::DefaultThreads());

}  // namespace sonvista
