/*
 * Drives the DOS file and directory calls directly and compares two things: the DosResult a
 * program would get, and what is left on the host's disk. Names go to the calls in DOS form, while
 * MakeFile, Content and HostExists take the host's spelling, so a difference in case between the
 * two tests the case-blind lookup. A handle is an index into the job file table, whose entry names
 * a counted slot of the system file table; the tests of duplicates and of full tables look at both
 * levels. Faults are armed before the calls they are meant to hit.
 */
#include "platform/dos/dos_files.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_version.h"
#include "platform/dos/psp.h"
#include "tests/platform/dos/dos_fixture.h"

using namespace platform;

namespace {

class DosFiles : public DosTest {
 protected:
  std::string Name(const std::string& n) const { return dir.dosFile(n); }

  // Open and Create use EXPECT because a fatal assertion cannot leave a function that returns a
  // value. After a failure the test goes on with whatever handle the result holds.
  uint16_t Open(const std::string& n, uint8_t mode = OpenReadWrite) {
    DosResult r = Int21_3D_Open(Name(n), mode);
    EXPECT_EQ(r.error, 0) << n;
    return uint16_t(r.value);
  }
  uint16_t Create(const std::string& n) {
    DosResult r = Int21_3C_Create(Name(n));
    EXPECT_EQ(r.error, 0) << n;
    return uint16_t(r.value);
  }
  // The length is cut to 16 bits, so the text must stay below 65536 bytes. Exactly 65536 would
  // become 0, and a write of 0 bytes truncates the file.
  DosResult Write(uint16_t h, const std::string& bytes) {
    return Int21_40_Write(h, bytes.data(), uint16_t(bytes.size()));
  }
  // The buffer shrinks to the count DOS reports, so a short read gives a shorter string and the
  // end of the file gives an empty one.
  std::string Read(uint16_t h, uint16_t count) {
    std::string buf(count, '\0');
    DosResult r = Int21_3F_Read(h, buf.data(), count);
    EXPECT_EQ(r.error, 0);
    buf.resize(r.value);
    return buf;
  }
  // A seek by 0 from the current position moves nothing and returns where the handle stands.
  uint32_t Tell(uint16_t h) { return Int21_42_Seek(h, SeekCurrent, 0).value; }
};

TEST_F(DosFiles, OpeningAnswersWithDosErrors) {
  MakeFile("file.dat", "abc");
  MakeDir("adir");
  struct Case {
    std::string name;
    uint8_t mode;
    uint16_t error;
  };
  // A missing last part is FileNotFound, but a missing directory, or a file used as one, is
  // PathNotFound. In the mode byte the low three bits are the access, where 3 is not valid, bit 3
  // must be clear, and bits 4 to 6 are the sharing mode: 0x50 asks for mode 5, one more than the
  // highest.
  const Case cases[] = {
      {Name("missing.dat"), OpenReadWrite, DosError::FileNotFound},
      {Name("nodir\\file.dat"), OpenReadWrite, DosError::PathNotFound},
      {Name("file.dat\\x"), OpenRead, DosError::PathNotFound},
      {Name("adir"), OpenRead, DosError::AccessDenied},
      {Name("adir"), OpenReadWrite, DosError::AccessDenied},
      {Name("file.dat"), 3, DosError::InvalidAccess},
      {Name("file.dat"), 0x08 | OpenRead, DosError::InvalidAccess},
      {Name("file.dat"), 0x50 | OpenRead, DosError::InvalidAccess},
      {"", OpenRead, DosError::FileNotFound},
      {std::string(300, 'x'), OpenRead, DosError::PathNotFound},
      {Name("file.dat") + std::string(1, '\0'), OpenRead, DosError::PathNotFound},
      {"E:\\FILE.DAT", OpenRead, DosError::InvalidDrive},
      {"Z:\\COMMAND.COM", OpenRead, DosError::AccessDenied},
      {"Z:\\OTHER.COM", OpenRead, DosError::FileNotFound},
  };
  for (const auto& c : cases) {
    // PrintToString escapes the zero byte at the end of one of the names, which would otherwise be
    // lost in the trace.
    SCOPED_TRACE(testing::PrintToString(c.name) + " mode " + std::to_string(c.mode));
    DosResult r = Int21_3D_Open(c.name, c.mode);
    EXPECT_EQ(r.error, c.error);
  }
  // Every sharing mode DOS knows is accepted, with and without inheritance.
  for (uint8_t sharing : {0x00, 0x10, 0x20, 0x30, 0x40, 0xC0}) {
    // 0xC0 is sharing mode 4 (0x40) together with the no-inherit bit (0x80).
    DosResult r = Int21_3D_Open(Name("FILE.DAT"), uint8_t(sharing | OpenReadWrite));
    ASSERT_EQ(r.error, 0) << int(sharing);
    EXPECT_EQ(Int21_3E_Close(uint16_t(r.value)).error, 0);
  }
}

TEST_F(DosFiles, ReadWriteSeekAndTruncate) {
  uint16_t h = Create("Data.bin");
  EXPECT_EQ(h, 5);  // the first handle after the five standard ones
  EXPECT_EQ(Write(h, "hello, world").value, 12u);
  EXPECT_EQ(Int21_42_Seek(h, SeekStart, 7).value, 7u);
  EXPECT_EQ(Read(h, 100), "world");
  EXPECT_EQ(Read(h, 100), "");  // at the end: 0 bytes, no error
  // The file has 12 bytes, so 5 before the end is 7, and 2 back from there is 5. Going back 6 more
  // would give -1: that is refused, and Tell shows the position still at 5.
  EXPECT_EQ(Int21_42_Seek(h, SeekEnd, -5).value, 7u);
  EXPECT_EQ(Int21_42_Seek(h, SeekCurrent, -2).value, 5u);
  EXPECT_EQ(Int21_42_Seek(h, SeekCurrent, -6).error, DosError::SeekError);
  EXPECT_EQ(Tell(h), 5u);
  EXPECT_EQ(Int21_42_Seek(h, 3, 0).error, DosError::InvalidFunction);
  // A write of nothing cuts the file where the position stands.
  DosResult cut = Int21_40_Write(h, nullptr, 0);
  EXPECT_EQ(cut.error, 0);
  EXPECT_EQ(cut.value, 0u);
  // The position was 5, so the five bytes of "hello" remain. The handle is still open here: a
  // write must reach the host's file without waiting for the close.
  EXPECT_EQ(Content("Data.bin"), "hello");
  // Seeking beyond the end and writing leaves a gap of zeros.
  Int21_42_Seek(h, SeekStart, 8);
  Write(h, "!");
  // Bytes 5 to 7 are the gap and byte 8 is the mark. The length 9 has to be given, since a string
  // built from the literal alone would end at its first zero.
  EXPECT_EQ(Content("Data.bin"), std::string("hello\0\0\0!", 9));
  EXPECT_EQ(Int21_3E_Close(h).error, 0);
  EXPECT_EQ(Int21_3E_Close(h).error, DosError::InvalidHandle);
}

TEST_F(DosFiles, AccessModesLimitWhatAHandleMayDo) {
  MakeFile("f.dat", "0123456789");
  // Two separate opens have a position each: after w has written two bytes, r still stands at 0
  // and reads them back, followed by the old "23".
  uint16_t r = Open("f.dat", OpenRead), w = Open("f.dat", OpenWrite);
  char buf[4];
  EXPECT_EQ(Write(r, "x").error, DosError::AccessDenied);
  EXPECT_EQ(Int21_3F_Read(w, buf, 4).error, DosError::AccessDenied);
  EXPECT_EQ(Write(w, "AB").value, 2u);
  EXPECT_EQ(Read(r, 4), "AB23");
  EXPECT_EQ(Int21_3F_Read(99, buf, 4).error, DosError::InvalidHandle);
  // Valid handles end at JobFileTableSize - 1, so this is the first number outside the table.
  EXPECT_EQ(Int21_40_Write(JobFileTableSize, buf, 4).error, DosError::InvalidHandle);
}

// The host lets the superuser write despite the permission bits, so these refusals must come from
// the DOS attribute itself and not from a failing host call.
TEST_F(DosFiles, TheReadOnlyAttributeStopsWritesEvenForTheSuperuser) {
  MakeFile("ro.dat", "keep");
  ASSERT_EQ(Int21_4301_SetAttributes(Name("ro.dat"), AttrReadOnly).error, 0);
  EXPECT_TRUE(Int21_4300_GetAttributes(Name("RO.DAT")).value & AttrReadOnly);
  EXPECT_EQ(Int21_3D_Open(Name("ro.dat"), OpenReadWrite).error, DosError::AccessDenied);
  EXPECT_EQ(Int21_3D_Open(Name("ro.dat"), OpenWrite).error, DosError::AccessDenied);
  EXPECT_EQ(Int21_3C_Create(Name("ro.dat")).error, DosError::AccessDenied);
  EXPECT_EQ(Int21_41_Delete(Name("ro.dat")).error, DosError::AccessDenied);
  DosResult reading = Int21_3D_Open(Name("ro.dat"), OpenRead);
  ASSERT_EQ(reading.error, 0);
  EXPECT_EQ(Read(uint16_t(reading.value), 10), "keep");
  EXPECT_EQ(Content("ro.dat"), "keep");
  // Open for reading, a read-only file denies writing to other opens.
  ASSERT_EQ(Int21_3E_Close(uint16_t(reading.value)).error, 0);

  ASSERT_EQ(Int21_4301_SetAttributes(Name("ro.dat"), 0).error, 0);
  EXPECT_EQ(Int21_3D_Open(Name("ro.dat"), OpenReadWrite).error, 0);
  // The handle opened on the line above has not been closed; the deletion succeeds all the same.
  EXPECT_EQ(Int21_41_Delete(Name("ro.dat")).error, 0);
}

TEST_F(DosFiles, CreateKeepsTheNameAsWrittenAndReusesAnExistingFile) {
  uint16_t h = Create("NewFile.Dat");
  Int21_3E_Close(h);
  EXPECT_TRUE(HostExists("NewFile.Dat"));
  MakeFile("old.dat", "old contents");
  h = Create("OLD.DAT");  // the same file for DOS: truncated, not a second one
  Write(h, "new");
  Int21_3E_Close(h);
  EXPECT_FALSE(HostExists("OLD.DAT"));
  EXPECT_EQ(Content("old.dat"), "new");

  // The name differs from old.dat only in case, which already makes it an existing file. The
  // contents are checked next because a refused create must not truncate.
  EXPECT_EQ(Int21_5B_CreateNew(Name("Old.Dat")).error, DosError::FileExists);
  EXPECT_EQ(Content("old.dat"), "new");
  DosResult fresh = Int21_5B_CreateNew(Name("fresh.dat"));
  EXPECT_EQ(fresh.error, 0);
  EXPECT_TRUE(HostExists("fresh.dat"));

  MakeDir("adir");
  struct Case {
    std::string name;
    uint16_t attributes;
    uint16_t error;
  };
  // An empty name counts as a missing file here, whereas making a directory with an empty name
  // reports a missing path.
  const Case failing[] = {
      {Name("adir"), 0, DosError::AccessDenied},
      {Name("nodir\\x.dat"), 0, DosError::PathNotFound},
      {Name("x.dat"), AttrDirectory, DosError::AccessDenied},
      {Name("x.dat"), AttrVolume, DosError::AccessDenied},
      {"Z:\\NEW.DAT", 0, DosError::AccessDenied},
      {"", 0, DosError::FileNotFound},
  };
  for (const auto& c : failing) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Int21_3C_Create(c.name, c.attributes).error, c.error);
  }
  // Three rows name an x.dat, two of them with an attribute that no created file can have. A
  // refusal must come before the host file is made.
  EXPECT_FALSE(HostExists("x.dat"));
}

TEST_F(DosFiles, CreatedFilesCarryTheirAttributes) {
  struct Case {
    uint16_t attributes;
    uint8_t expected;
  };
  // A new file gets the archive bit on top of what was asked for, even when nothing was asked for.
  const Case cases[] = {
      {0, AttrArchive},
      {AttrHidden, AttrHidden | AttrArchive},
      {AttrHidden | AttrSystem, AttrHidden | AttrSystem | AttrArchive},
      {AttrReadOnly, AttrReadOnly | AttrArchive},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string name = "f" + std::to_string(i++);
    DosResult r = Int21_3C_Create(Name(name), c.attributes);
    ASSERT_EQ(r.error, 0);
    // The handle of a file created read-only still writes.
    EXPECT_EQ(Write(uint16_t(r.value), "data").value, 4u);
    Int21_3E_Close(uint16_t(r.value));
    EXPECT_EQ(Int21_4300_GetAttributes(Name(name)).value, c.expected) << name;
  }
  MakeDir("d");
  EXPECT_EQ(Int21_4300_GetAttributes(Name("D")).value, AttrDirectory);
  EXPECT_EQ(Int21_4300_GetAttributes(Name("none")).error, DosError::FileNotFound);
  EXPECT_EQ(Int21_4300_GetAttributes("Z:\\COMMAND.COM").value, AttrArchive);
  // f0 is the first file made by the loop. The directory bit cannot turn a file into a directory,
  // but it is accepted for something that already is one, as the next call shows.
  EXPECT_EQ(Int21_4301_SetAttributes(Name("f0"), AttrDirectory).error, DosError::AccessDenied);
  EXPECT_EQ(Int21_4301_SetAttributes(Name("d"), AttrDirectory | AttrHidden).error, 0);
  EXPECT_EQ(Int21_4300_GetAttributes(Name("d")).value, AttrDirectory | AttrHidden);
}

TEST_F(DosFiles, CreateUniqueMakesANewFileInTheDirectory) {
  MakeDir("swap");
  // The argument is both input and output: it names the directory, with or without a final
  // backslash, and comes back with the new file's name added. The directory part keeps the
  // caller's spelling, so the second result begins with SWAP although the disk has swap.
  std::string first = Name("swap") + "\\", second = Name("SWAP");
  DosResult a = Int21_5A_CreateUnique(first, AttrHidden);
  DosResult b = Int21_5A_CreateUnique(second);
  ASSERT_EQ(a.error, 0);
  ASSERT_EQ(b.error, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(Name("swap") + "\\", 0), 0u);
  EXPECT_EQ(second.rfind(Name("SWAP") + "\\", 0), 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.hostFile("swap")), {}), 2);
  EXPECT_TRUE(Int21_4300_GetAttributes(first).value & AttrHidden);
  EXPECT_FALSE(Int21_4300_GetAttributes(second).value & AttrHidden);
  EXPECT_EQ(Write(uint16_t(a.value), "swapped").value, 7u);

  std::string missing = Name("nodir") + "\\";
  EXPECT_EQ(Int21_5A_CreateUnique(missing).error, DosError::PathNotFound);
  // On failure the caller's string is left as it was, with no name added.
  EXPECT_EQ(missing, Name("nodir") + "\\");
}

// A file extended by a write behind its end, the way a program tests
// for room: the space in between is taken, not left as a hole that a full
// disk would never show.
TEST_F(DosFiles, AWriteBehindTheEndTakesTheSpaceInBetween) {
  uint16_t h = Create("Big.bin");
  constexpr uint32_t size = 4u << 20;
  // Positions count from 0, so one byte written at 4194303 makes the file 4194304 bytes long.
  ASSERT_EQ(Int21_42_Seek(h, SeekStart, int32_t(size - 1)).value, size - 1);
  EXPECT_EQ(Write(h, "!").value, 1u);
  Int21_3E_Close(h);
  struct stat st;
  ASSERT_EQ(stat(dir.hostFile("Big.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, off_t(size));
  // st_blocks counts units of 512 bytes, so 4 MB need at least 8192 of them. A file with a hole
  // has the same st_size but far fewer blocks, which is why the size alone proves nothing.
  EXPECT_GE(uint64_t(st.st_blocks) * 512, uint64_t(size));
}

// The create for a scratch file in a shared directory: new only, for its
// owner alone, and never through a name that appeared in the meantime.
TEST_F(DosFiles, APrivateCreateMakesOnlyANewFileOfItsOwn) {
  DosResult made = CreateNewPrivate(Name("scratch"), AttrHidden);
  ASSERT_EQ(made.error, 0);
  struct stat st;
  ASSERT_EQ(stat(dir.hostFile("scratch").c_str(), &st), 0);
  // Neither the group nor others get access; the mode is checked on the host because the DOS
  // attributes cannot express it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(Int21_4300_GetAttributes(Name("scratch")).value & AttrHidden);
  EXPECT_EQ(CreateNewPrivate(Name("SCRATCH")).error, DosError::FileExists);
  MakeFile("target", "kept");
  // The hook receives the host name about to be created and puts a link to target there. A lookup
  // made earlier would have found the name free, so the create itself must refuse an existing
  // name, links included; otherwise it would open target through the link.
  InjectBeforeCreate(
      1, [&](const std::string& host) { ASSERT_EQ(symlink(dir.hostFile("target").c_str(), host.c_str()), 0); });
  EXPECT_EQ(CreateNewPrivate(Name("late")).error, DosError::FileExists);
  EXPECT_EQ(Content("target"), "kept");
  Int21_3E_Close(uint16_t(made.value));
}

TEST_F(DosFiles, DuplicatedHandlesShareTheOpenFile) {
  uint16_t h = Create("dup.dat");
  // The table entry is the number of the system file table slot. It is kept here because closing h
  // gives up the entry, while the slot's count is still to be checked.
  uint8_t index = JobFileTable()[h];
  DosResult d = Int21_45_Dup(h);
  ASSERT_EQ(d.error, 0);
  uint16_t h2 = uint16_t(d.value);
  EXPECT_NE(h2, h);
  EXPECT_EQ(JobFileTable()[h2], index);
  EXPECT_EQ(SftReferenceCount(index), 2);
  Write(h2, "abc");
  EXPECT_EQ(Tell(h), 3u);  // one position for both
  EXPECT_EQ(Int21_3E_Close(h).error, 0);
  EXPECT_EQ(SftReferenceCount(index), 1);
  // The first close only lowered the count from 2 to 1, so the file is still open and this write
  // continues at position 3, giving "abcdef".
  Write(h2, "def");
  EXPECT_EQ(Int21_3E_Close(h2).error, 0);
  EXPECT_EQ(SftReferenceCount(index), 0);
  EXPECT_EQ(Content("dup.dat"), "abcdef");
  EXPECT_EQ(Int21_45_Dup(h).error, DosError::InvalidHandle);
}

TEST_F(DosFiles, ForceDuplicateClosesTheHandleItReplaces) {
  MakeFile("a.dat", "AAAA");
  MakeFile("b.dat", "BBBB");
  uint16_t a = Open("a.dat"), b = Open("b.dat");
  // Must be read before the forced duplicate, which overwrites b's entry with a's slot.
  uint8_t bIndex = JobFileTable()[b];
  ASSERT_EQ(Int21_46_ForceDup(a, b).error, 0);
  EXPECT_EQ(SftReferenceCount(bIndex), 0);  // b.dat was closed
  EXPECT_EQ(Read(b, 4), "AAAA");
  // Duplicating a handle onto itself succeeds and must leave it open: a is used again below.
  EXPECT_EQ(Int21_46_ForceDup(a, a).error, 0);
  EXPECT_EQ(Int21_46_ForceDup(a, JobFileTableSize).error, DosError::InvalidHandle);
  EXPECT_EQ(Int21_46_ForceDup(77, b).error, DosError::InvalidHandle);
  // Redirecting standard output into a file, as a launcher does.
  ASSERT_EQ(Int21_46_ForceDup(a, 1).error, 0);
  EXPECT_EQ(HostDescriptor(1), HostDescriptor(a));
}

TEST_F(DosFiles, TooManyOpenFilesWhenEitherTableIsFull) {
  MakeFile("f.dat");
  std::vector<uint16_t> handles;
  // Ends only when an open fails, and the error must then be the one for a full table.
  for (;;) {
    DosResult r = Int21_3D_Open(Name("f.dat"), OpenRead);
    if (!r.ok()) {
      EXPECT_EQ(r.error, DosError::TooManyOpenFiles);
      break;
    }
    handles.push_back(uint16_t(r.value));
  }
  // The five standard handles already fill entries of the job file table, so that many fewer files
  // can be opened.
  EXPECT_EQ(handles.size(), JobFileTableSize - 5u);
  // A duplicate needs no new slot in the system file table but does need a free job file table
  // entry, so it fails as well.
  EXPECT_EQ(Int21_45_Dup(handles[0]).error, DosError::TooManyOpenFiles);
  for (auto h : handles) Int21_3E_Close(h);

  // With a larger job file table (in a memory block of its own, named by
  // PSP:32h-37h) the system file table is the limit.
  ASSERT_TRUE(Int21_4A_Resize(CurrentPsp(), 0x2000).ok());
  // Shrinking the program's own block just before leaves free memory to allocate from. The table
  // takes one byte for each of its 100 handles.
  DosResult block = Int21_48_Allocate(Paragraphs(100));
  ASSERT_TRUE(block.ok());
  uint8_t* big = MemoryAt(uint16_t(block.value), 0);
  // A new block holds arbitrary bytes, and one that is not UnusedHandle would pass for an open
  // file. The first five entries are then copied so that the standard handles survive the change
  // of table.
  std::fill(big, big + 100, UnusedHandle);
  std::copy_n(JobFileTable(), 5, big);
  SetJobFileTable(FarPtr{0, uint16_t(block.value)}, 100);
  EXPECT_EQ(JobFileTable(), big);
  int opened = 0;
  while (Int21_3D_Open(Name("f.dat"), OpenRead).ok()) ++opened;
  // The table of 100 still has room, so the opens stop at the system file table, where the
  // standard handles hold five slots.
  EXPECT_EQ(opened, SystemFileTableSize - 5);
  EXPECT_NE(big[5], UnusedHandle);  // the handles live in the table given
  EXPECT_EQ(MemoryAt(CurrentPsp(), PspHandleTable)[5], UnusedHandle);
  // Starting the file services afresh goes back to the table inside the PSP, so no later call
  // depends on the block allocated here.
  InitDosFiles();
  EXPECT_EQ(JobFileTable(), MemoryAt(CurrentPsp(), PspHandleTable));
}

TEST_F(DosFiles, DeleteAndItsErrors) {
  MakeFile("gone.dat");
  MakeDir("adir");
  EXPECT_EQ(Int21_41_Delete(Name("GONE.DAT")).error, 0);
  EXPECT_FALSE(HostExists("gone.dat"));
  struct Case {
    std::string name;
    uint16_t error;
  };
  // The first row repeats the deletion made just above and so relies on its success.
  const Case cases[] = {
      {Name("gone.dat"), DosError::FileNotFound},
      {Name("nodir\\gone.dat"), DosError::PathNotFound},
      {Name("adir"), DosError::AccessDenied},
      {"Z:\\COMMAND.COM", DosError::AccessDenied},
      {"", DosError::FileNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Int21_41_Delete(c.name).error, c.error);
  }
  EXPECT_TRUE(HostExists("adir"));
}

TEST_F(DosFiles, RenameMovesAcrossDirectoriesButNotOntoAnotherFile) {
  MakeDir("one");
  MakeDir("two");
  MakeFile("one/file.dat", "payload");
  MakeFile("two/taken.dat", "other");
  // Slashes and backslashes are both accepted. The source is found whatever its case, and the new
  // name is stored exactly as written.
  ASSERT_EQ(Int21_56_Rename(Name("ONE\\FILE.DAT"), Name("two/Moved.Dat")).error, 0);
  EXPECT_FALSE(HostExists("one/file.dat"));
  EXPECT_EQ(Content("two/Moved.Dat"), "payload");

  struct Case {
    std::string from, to;
    uint16_t error;
  };
  // The rows share moved.dat as their source, so a refused rename must leave it in place for the
  // next one. Between C: and Z: the answer is NotSameDevice, but within Z: it is AccessDenied, and
  // an unknown drive is reported as such.
  const Case cases[] = {
      {Name("two\\moved.dat"), Name("two\\TAKEN.DAT"), DosError::AccessDenied},
      {Name("two\\none.dat"), Name("two\\x.dat"), DosError::FileNotFound},
      {Name("nodir\\x.dat"), Name("two\\x.dat"), DosError::PathNotFound},
      {Name("two\\moved.dat"), Name("nodir\\x.dat"), DosError::PathNotFound},
      {Name("two\\moved.dat"), "Z:\\X.DAT", DosError::NotSameDevice},
      {"Z:\\COMMAND.COM", Name("x.com"), DosError::NotSameDevice},
      {"Z:\\COMMAND.COM", "Z:\\OTHER.COM", DosError::AccessDenied},
      {Name("two\\moved.dat"), "D:\\X.DAT", DosError::InvalidDrive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    EXPECT_EQ(Int21_56_Rename(c.from, c.to).error, c.error);
  }
  EXPECT_EQ(Content("two/Moved.Dat"), "payload");
  EXPECT_EQ(Content("two/taken.dat"), "other");

  // A change of case only renames the file itself.
  ASSERT_EQ(Int21_56_Rename(Name("two\\Moved.Dat"), Name("two\\MOVED.DAT")).error, 0);
  // To a case-blind lookup the target already exists, being the source itself, so the refusal
  // given for TAKEN.DAT must not apply here.
  EXPECT_EQ(Content("two/MOVED.DAT"), "payload");
  EXPECT_FALSE(HostExists("two/Moved.Dat"));
  // Attributes travel with the file.
  Int21_4301_SetAttributes(Name("two\\MOVED.DAT"), AttrHidden);
  Int21_56_Rename(Name("two\\MOVED.DAT"), Name("back.dat"));
  // Setting the attributes replaced them all, so the archive bit is gone and the exact value is
  // AttrHidden alone.
  EXPECT_EQ(Int21_4300_GetAttributes(Name("back.dat")).value, AttrHidden);
}

TEST_F(DosFiles, DirectoriesAreMadeAndRemoved) {
  MakeFile("file.dat");
  ASSERT_EQ(Int21_39_MakeDir(Name("NewDir")).error, 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.hostFile("NewDir")));
  MakeFile("NewDir/inside");
  MakeDir("empty");
  struct Case {
    uint16_t (*op)(std::string_view);
    std::string name;
    uint16_t error;
  };
  // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
  auto mk = [](std::string_view n) { return Int21_39_MakeDir(n).error; };
  auto rm = [](std::string_view n) { return Int21_3A_RemoveDir(n).error; };
  // Removing something missing, or a plain file, is PathNotFound and not FileNotFound. The scratch
  // directory is the current one, so its full name and "." are refused in the same way.
  const Case cases[] = {
      {mk, Name("newdir"), DosError::AccessDenied},
      {mk, Name("file.dat"), DosError::AccessDenied},
      {mk, Name("no\\sub"), DosError::PathNotFound},
      {mk, "", DosError::PathNotFound},
      {rm, Name("newdir"), DosError::AccessDenied},  // not empty
      {rm, Name("missing"), DosError::PathNotFound},
      {rm, Name("file.dat"), DosError::PathNotFound},
      {rm, dir.dos(), DosError::CurrentDirectory},
      {rm, ".", DosError::CurrentDirectory},
      {rm, Name("EMPTY"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.op(c.name), c.error);
  }
  EXPECT_FALSE(HostExists("empty"));
  EXPECT_TRUE(HostExists("NewDir/inside"));
}

TEST_F(DosFiles, TruenameSpellsTheFullNameAsOnDisk) {
  MakeDir("Sub");
  MakeFile("Sub/File.Dat");
  std::string full;
  // The ".." is worked out first, and the parts that exist then take the spelling on disk:
  // SUB\file.dat becomes Sub\File.Dat.
  ASSERT_EQ(Int21_60_Truename("sub\\..\\SUB\\file.dat", full).error, 0);
  EXPECT_EQ(full, dir.dos() + "\\Sub\\File.Dat");
  // New.Txt does not exist, so it keeps the caller's spelling; only the directory in front of it
  // must be there.
  ASSERT_EQ(Int21_60_Truename("SUB/New.Txt", full).error, 0);
  EXPECT_EQ(full, dir.dos() + "\\Sub\\New.Txt");
  EXPECT_EQ(Int21_60_Truename("nodir\\x", full).error, DosError::PathNotFound);
}

TEST_F(DosFiles, FindFirstAndNextListMatchingEntries) {
  for (const char* f : {"A.DAT", "b.dat", "C.TXT", "NOEXT", "long name.data", "H.DAT"}) MakeFile(f, f);
  Int21_4301_SetAttributes(Name("H.DAT"), AttrHidden | AttrArchive);
  MakeDir("SUB");
  // Collects a whole search. The same dta has to go to each FindNext, because it carries the state
  // of the search from one call to the next.
  auto list = [&](const std::string& pattern, uint16_t attributes) {
    std::vector<std::string> names;
    FindData dta;
    DosResult r = Int21_4E_FindFirst(pattern, attributes, dta);
    while (r.ok()) {
      names.push_back(dta.name);
      r = Int21_4F_FindNext(dta);
    }
    // A search ends with this error, and one that matches nothing gives it at once, so an empty
    // list passes here too.
    EXPECT_EQ(r.error, DosError::NoMoreFiles);
    // The host lists a directory in no fixed order. Sorting is by byte value, which puts capitals
    // before small letters, so the expected lists have b.dat after SUB.
    std::sort(names.begin(), names.end());
    return names;
  };
  using V = std::vector<std::string>;
  struct Case {
    std::string pattern;
    uint16_t attributes;
    V expected;
  };
  // The attributes widen a search and do not narrow it: ordinary files are listed in any case,
  // while hidden files and directories appear only when asked for. A pattern without a dot matches
  // only names without an extension, so "*" finds NOEXT but not A.DAT.
  const Case cases[] = {
      {Name("*.DAT"), 0, V{"A.DAT", "b.dat"}},
      {Name("*.dat"), AttrHidden, V{"A.DAT", "H.DAT", "b.dat"}},
      {Name("*.*"), 0, V{"A.DAT", "C.TXT", "NOEXT", "b.dat", "long name.data"}},
      {Name("*.*"), AttrHidden | AttrSystem | AttrDirectory,
       V{".", "..", "A.DAT", "C.TXT", "H.DAT", "NOEXT", "SUB", "b.dat", "long name.data"}},
      {Name("?.DAT"), 0, V{"A.DAT", "b.dat"}},
      {Name("*"), AttrDirectory, V{".", "..", "NOEXT", "SUB"}},
      {Name("NOEXT???"), 0, V{"NOEXT"}},
      {Name("c.txt"), 0, V{"C.TXT"}},
      {Name("long*.d*"), 0, V{"long name.data"}},
      {Name("SUB"), 0, V{}},
      {Name("Z*.*"), 0, V{}},
      {Name("\\"), AttrDirectory, V{}},
      {"z:\\*.*", 0, V{"COMMAND.COM"}},
      {"*.txt", 0, V{"C.TXT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " " + std::to_string(c.attributes));
    EXPECT_EQ(list(c.pattern, c.attributes), c.expected);
  }
  FindData dta;
  // A missing directory is told apart from a directory without matches, which gives NoMoreFiles.
  EXPECT_EQ(Int21_4E_FindFirst(Name("nodir\\*.*"), 0, dta).error, DosError::PathNotFound);
  EXPECT_EQ(Int21_4E_FindFirst("D:\\*.*", 0, dta).error, DosError::InvalidDrive);
}

TEST_F(DosFiles, FindReportsSizeAttributesAndPackedTimestamp) {
  MakeFile("stamp.dat", std::string(1234, 'x'));
  struct tm when = {};
  when.tm_year = 1994 - 1900;
  when.tm_mon = 4;  // May
  when.tm_mday = 31;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 58;
  // With -1 mktime finds out by itself whether summer time applies, so the file's local time is
  // 13:45:58 in any time zone.
  when.tm_isdst = -1;
  struct utimbuf times = {mktime(&when), mktime(&when)};
  ASSERT_EQ(utime(dir.hostFile("stamp.dat").c_str(), &times), 0);
  FindData dta;
  ASSERT_EQ(Int21_4E_FindFirst(Name("STAMP.DAT"), 0, dta).error, 0);
  EXPECT_EQ(dta.name, "stamp.dat");
  EXPECT_EQ(dta.size, 1234u);
  EXPECT_EQ(dta.attributes, AttrArchive);
  // The year counts from 1980, so 1994 is 14: 7168 + 160 + 31 = 7359.
  EXPECT_EQ(dta.date, (14 << 9) | (5 << 5) | 31);
  // Seconds are stored in steps of two, so 58 becomes 29: 26624 + 1440 + 29 = 28093.
  EXPECT_EQ(dta.time, (13 << 11) | (45 << 5) | 29);
}

TEST_F(DosFiles, WildcardsMatchNameAndExtensionApart) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // The last dot divides name from extension, so a.txt.bak has the extension bak. A "?" may match
  // nothing at the end of a part, as in FILE?.TXT, but not inside it: in FI?E.TXT it takes the E
  // of FIE, and the pattern's own E finds nothing. Text after a "*" still counts.
  const Case cases[] = {
      // clang-format off
      {"*.*", "FILE", true},     {"*.*", "FILE.TXT", true},  {"*", "FILE.TXT", false},
      {"*", "FILE", true},       {"F?LE.*", "file.c", true}, {"FILE?.TXT", "FILE.TXT", true},
      {"FI?E.TXT", "FIE.TXT", false}, {"*.T?T", "a.tx", false}, {"*.T?", "a.t", true}, {"*.TXT", "a.txt.bak", false},
      {"*.BAK", "a.txt.bak", true}, {"A*B.C", "AxxB.C", true}, {"A*B.C", "AxxC.C", false},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(DosFiles, InjectedFaultsHitTheChosenCallAndChangeNothing) {
  MakeFile("keep.dat", "original");
  struct Case {
    FaultOp op;
    uint16_t error;
    DosResult (*call)(const std::string& dosDir);
    const char* note;
  };
  const Case cases[] = {
      // clang-format off
      {FaultOp::Create, DosError::AccessDenied,
       [](const std::string& d) { return Int21_3C_Create(d + "\\keep.dat"); }, "create"},
      {FaultOp::Create, DosError::TooManyOpenFiles,
       [](const std::string& d) { return Int21_5B_CreateNew(d + "\\new.dat"); }, "create new"},
      {FaultOp::Open, DosError::AccessDenied,
       [](const std::string& d) { return Int21_3D_Open(d + "\\keep.dat", OpenReadWrite); }, "open"},
      {FaultOp::Rename, DosError::AccessDenied,
       [](const std::string& d) { return Int21_56_Rename(d + "\\keep.dat", d + "\\moved.dat"); }, "rename"},
      {FaultOp::Delete, DosError::AccessDenied,
       [](const std::string& d) { return Int21_41_Delete(d + "\\keep.dat"); }, "delete"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    // The fault is set for the next call of this kind, so it must be armed right before the call.
    InjectFault(c.op, 1, c.error);
    EXPECT_EQ(c.call(dir.dos()).error, c.error);
    EXPECT_EQ(Content("keep.dat"), "original");
    EXPECT_FALSE(HostExists("moved.dat"));
    EXPECT_FALSE(HostExists("new.dat"));
    // The fault was used up: the same call now works.
    DosResult again = c.call(dir.dos());
    // Shows that the error came from the fault and not from the arguments.
    EXPECT_EQ(again.error, 0);
    // Undoes the successful second call for the next row: open handles are dropped, keep.dat is
    // made anew, and the other two names are removed. Removing a name that is not there is no
    // error for remove.
    InitDosFiles();
    MakeFile("keep.dat", "original");
    std::filesystem::remove(dir.hostFile("moved.dat"));
    std::filesystem::remove(dir.hostFile("new.dat"));
  }
}

TEST_F(DosFiles, AnInjectedWriteFaultHitsOnlyTheNthWrite) {
  uint16_t h = Create("w.dat");
  // The first write passes and the second fails without moving the position, so the third follows
  // directly on the first: "onethree".
  InjectFault(FaultOp::Write, 2, DosError::WriteFault);
  EXPECT_EQ(Write(h, "one").error, 0);
  EXPECT_EQ(Write(h, "two").error, DosError::WriteFault);
  EXPECT_EQ(Write(h, "three").error, 0);
  EXPECT_EQ(Content("w.dat"), "onethree");

  InjectFault(FaultOp::Read, 1, DosError::ReadFault);
  InjectFault(FaultOp::Close, 1, DosError::AccessDenied);
  // The position stands at the end after the writes; going back to 0 leaves data to read, so the
  // error can only be the injected one.
  Int21_42_Seek(h, SeekStart, 0);
  char buf[4];
  EXPECT_EQ(Int21_3F_Read(h, buf, 4).error, DosError::ReadFault);
  EXPECT_EQ(Int21_3E_Close(h).error, DosError::AccessDenied);
  EXPECT_EQ(Int21_3E_Close(h).error, 0);  // still open after the failed close
  ClearFaults();
}

TEST_F(DosFiles, AFullDiskGivesShortWritesWithoutAnError) {
  uint16_t h = Create("full.dat");
  // From the second write on there is room for 10 bytes. The first write's 5 are not counted, the
  // second stores 10 of its 16, and the third stores none.
  InjectDiskFull(2, 10);
  EXPECT_EQ(Write(h, "first").value, 5u);
  DosResult shortWrite = Write(h, "0123456789ABCDEF");
  EXPECT_EQ(shortWrite.error, 0);
  EXPECT_EQ(shortWrite.value, 10u);
  DosResult none = Write(h, "more");
  EXPECT_EQ(none.error, 0);
  EXPECT_EQ(none.value, 0u);
  EXPECT_EQ(Content("full.dat"), "first0123456789");
  ClearFaults();
  // With the limit lifted the same handle writes again; the short writes have not damaged it.
  EXPECT_EQ(Write(h, "more").value, 4u);
}

TEST_F(DosFiles, StandardHandlesAndDevices) {
  DosResult info = Int21_4400_DeviceInfo(4);
  EXPECT_EQ(info.error, 0);
  // Bit 7 of the information word marks a device, not a file.
  EXPECT_TRUE(info.value & 0x80);
  EXPECT_EQ(Write(4, "to the printer").value, 14u);  // swallowed
  char buf[8];
  // Reading this device gives the end of file at once and does not wait.
  EXPECT_EQ(Int21_3F_Read(3, buf, 8).value, 0u);
  EXPECT_EQ(HostDescriptor(2), 2);
  uint16_t h = Create("f.dat");
  // For a file the word holds its drive, with the device bit clear.
  EXPECT_EQ(Int21_4400_DeviceInfo(h).value, DriveC);
  EXPECT_EQ(Int21_440A_IsHandleRemote(h).value, 0u);
  EXPECT_EQ(Int21_68_Commit(h).error, 0);
  EXPECT_EQ(Int21_68_Commit(17).error, DosError::InvalidHandle);

  MakeDir("net");
  SetRemoteDirectoryForTests(dir.hostFile("net"));
  uint16_t remote = Create("net\\f.dat");
  // Bit 15 stands for a remote handle. Only files under the chosen directory have it: h, in the
  // directory above, stays local.
  EXPECT_EQ(Int21_440A_IsHandleRemote(remote).value, 0x8000u);
  EXPECT_EQ(Int21_440A_IsHandleRemote(h).value, 0u);
}

TEST_F(DosFiles, VersionIsFiveUnlessATestSaysOtherwise) {
  EXPECT_EQ(Int21_30_Version().major, 5);
  SetDosVersion({2, 11});
  EXPECT_EQ(Int21_30_Version().major, 2);
  EXPECT_EQ(Int21_30_Version().minor, 11);
  // The version set for a test stays in force until the machine is powered on again.
  PowerOn();
  EXPECT_EQ(Int21_30_Version().major, 5);
}

}  // namespace
