#pragma once
// The system's steps that ExclusiveOutputFile is made of, one implementation per system
// (the Posix*.cpp files of the output file, PlatformWin32.cpp). The rules that join them (where
// the new content goes, what is cut and when, what a failure leaves, and how the file is put
// back) are written once, in OutputFile.cpp. Errors are the system's own numbers (errno, or
// GetLastError()), 0 for none.

#include "Platform.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovel::platform::steps {

// Looks name up and takes the file alone (see ExclusiveOutputFile::Open), filling in
// target.file, target.folder, target.oldLength, target.readable and target.created. On a
// failure nothing is held, and a file this call created is removed again where that is safe.
int Take(const std::string& name, OutputTarget& target);

// Gets the taken file ready for a new content of length bytes, before any old byte is touched:
// 0 when the whole content will fit, else the reason (the file-size limit, no room), and the
// old content is then as it was. Where the file system can put a whole content in place of the
// old in one step, it opens target.staging (and target.backup) for the new content to be
// written to first. Otherwise the content goes over the old one in place, once room for it has
// been allocated, or counted; target.estimated then tells that the count is an estimate (a
// rewritten block may need a new one), so the old content must be kept to be put back.
int Prepare(const std::string& name, OutputTarget& target, std::uint64_t length);

// Writes up to size bytes from data into file at offset, retrying interruptions, without
// moving any offset of the file's (pwrite); 0 with written set (0 bytes written means the
// device took no more), or the error.
int WriteAt(Handle file, std::uint64_t offset, const char* data, std::size_t size,
            std::size_t& written);

// Reads up to size bytes of file at offset into data, likewise; 0 with read set (0 at the end),
// or the error (a file open for writing only cannot be read).
int ReadAt(Handle file, std::uint64_t offset, char* data, std::size_t size, std::size_t& read);

// The file's length as it is now.
int LengthOf(Handle file, std::uint64_t& length);

// Sets file's length to length.
int CutTo(Handle file, std::uint64_t length);

// Puts the staged content of length bytes in place of the file's old content, whole or not at
// all. On a failure the old content is put back from target.backup; restoreError tells whether
// that worked (0), or why not, or that there was nothing to put it back from.
int MoveStagedIn(OutputTarget& target, std::uint64_t length, int& restoreError);

// Waits until what was written to file is on its device.
int FlushToDevice(Handle file);

// Closes file (its locks and lease go with it) and sets it to kNoHandle; 0 or the close's error.
int CloseFile(Handle& file);

// Removes name when target.created shows this run made it and target.leased that no one else
// can have it open. Called while target.file is still open: the lease holds only while its
// descriptor does, so once the file is closed another run may have opened the name, and
// removing it then would take that run's file.
void RemoveCreated(const std::string& name, const OutputTarget& target);

// The error a write that took nothing stands for: the device is full.
int NoRoomError();

// The error that stands for a termination signal caught before the file was touched.
int InterruptedError();

// What error means for the user, and the system's text for it.
FileFailure Describe(int error);

// Hold and release the termination signals around the time the file may change (nothing where
// the system has none); see ExclusiveOutputFile.
SignalHold HoldSignals();
void ReleaseSignals(const SignalHold& held);
bool SignalCaught();

} // namespace tovel::platform::steps
