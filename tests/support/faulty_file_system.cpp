#include "support/faulty_file_system.h"

#include <cerrno>

#include "platform/dos_names.h"

namespace tarvo::test {
namespace {

const char* OpName(FileOp op) {
  switch (op) {
    case FileOp::kWriteAtomic: return "WriteAtomic";
    case FileOp::kRename: return "Rename";
    case FileOp::kDelete: return "Delete";
    case FileOp::kCreateEmpty: return "CreateEmpty";
    case FileOp::kCreateSynced: return "CreateSynced";
  }
  return "?";
}

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kCannotCreate: return "cannot create";
    case Fault::kDiskFull: return "disk full";
    case Fault::kRenameFails: return "rename fails";
    case Fault::kFileVanished: return "file vanished";
  }
  return "?";
}

}  // namespace

FaultyFileSystem& FaultyFileSystem::FailNth(FileOp op, int n, Fault fault) {
  rules_.push_back(Rule{op, n < 1 ? 1 : n, "", fault});
  return *this;
}

FaultyFileSystem& FaultyFileSystem::FailAll(FileOp op, Fault fault) {
  rules_.push_back(Rule{op, 0, "", fault});
  return *this;
}

FaultyFileSystem& FaultyFileSystem::FailMatching(FileOp op, std::string pattern, Fault fault) {
  rules_.push_back(Rule{op, 0, std::move(pattern), fault});
  return *this;
}

void FaultyFileSystem::Heal() {
  rules_.clear();
  writable = true;
}

const FaultyFileSystem::Rule* FaultyFileSystem::Strike(FileOp op, std::string_view name) {
  ++calls_[Index(op)];
  const Rule* fired = nullptr;
  for (Rule& rule : rules_) {
    if (rule.op != op || rule.spent) continue;
    if (!rule.pattern.empty() && !DosWildcardMatch(rule.pattern, name)) continue;
    ++rule.seen;
    if (rule.nth != 0 && rule.seen != rule.nth) continue;
    if (rule.nth != 0) rule.spent = true;
    if (!fired) fired = &rule;
  }
  if (fired) Record(op, name, fired->fault);
  return fired;
}

void FaultyFileSystem::Record(FileOp op, std::string_view name, Fault fault) {
  ++failures_[Index(op)];
  log_.push_back(std::string(OpName(op)) + " " + std::string(name) + ": " + FaultName(fault));
}

bool FaultyFileSystem::WriteAtomic(std::string_view name, std::string_view bytes) {
  const Rule* rule = Strike(FileOp::kWriteAtomic, name);
  if (!rule) return inner_.WriteAtomic(name, bytes);
  if (rule->fault == Fault::kFileVanished) inner_.Delete(name);
  return false;
}

bool FaultyFileSystem::CreateEmpty(std::string_view name) {
  const Rule* rule = Strike(FileOp::kCreateEmpty, name);
  if (!rule) return inner_.CreateEmpty(name);
  if (rule->fault == Fault::kFileVanished) inner_.Delete(name);
  return false;
}

bool FaultyFileSystem::CreateSynced(std::string_view name, std::string_view bytes) {
  if (!Strike(FileOp::kCreateSynced, name)) return inner_.CreateSynced(name, bytes);
  return false;
}

int FaultyFileSystem::Delete(std::string_view name) {
  const Rule* rule = Strike(FileOp::kDelete, name);
  if (!rule) return inner_.Delete(name);
  if (rule->fault == Fault::kFileVanished) {
    inner_.Delete(name);
    return -1;
  }
  return EACCES;
}

int FaultyFileSystem::Rename(std::string_view old_name, std::string_view new_name) {
  const Rule* rule = Strike(FileOp::kRename, old_name);
  if (!rule) return inner_.Rename(old_name, new_name);
  if (rule->fault == Fault::kFileVanished) inner_.Delete(old_name);
  return -1;
}

}  // namespace tarvo::test
