// Whose mail.lck is whose: the job's own content, stale locks of jobs that are gone.
#include "bbsmail/mail_lock.h"

#include "basic/error.h"
#include "host/lock_file.h"
#include "host/test_pause.h"

namespace tarvo {

namespace {

std::string own_content() { return std::to_string(own_process_id()) + "\n"; }

// A lock of this very process is one it failed to remove earlier in the run.
bool left_by_gone_job(const std::string& content) {
  long id = lock_holder_id(content);
  return id != 0 && (id == own_process_id() || !process_exists(id));
}

// A process id written over a longer one gets leading zeros, so that the file never holds
// a mix of the two: the old bytes are overwritten in one write, none left behind to cut.
std::string padded_to(const std::string& content, size_t size) {
  if (content.size() >= size) return content;
  return std::string(size - content.size(), '0') + content;
}

}  // namespace

long lock_holder_id(const std::string& content) {
  if (content.size() < 2 || content.size() > 12 || content.back() != '\n') return 0;
  long id = 0;
  for (size_t i = 0; i + 1 < content.size(); ++i) {
    if (content[i] < '0' || content[i] > '9') return 0;
    id = id * 10 + (content[i] - '0');
  }
  return id;
}

bool MailLock::try_take() {
  if (taken_) return true;
  for (int attempt = 0; attempt < 3; ++attempt) {
    handle_ = LockHandle::create(io_, path_, own_content());
    if (!handle_) {
      handle_ = LockHandle::open_existing(io_, path_);
      if (!handle_) continue;  // removed in between: try to make it again
      if (!left_by_gone_job(handle_->content())) {
        holder_ = handle_->content();
        handle_.reset();
        return false;
      }
      test_pause("mail-lock-takeover");
      // Held by another: a job taking it over at this moment, or one that has it.
      if (!handle_->hold()) {
        holder_ = handle_->content();
        handle_.reset();
        return false;
      }
      // Replaced since it was read, or taken and left again: judged afresh.
      if (!handle_->still_at(path_) || !left_by_gone_job(handle_->content())) {
        handle_.reset();
        continue;
      }
      if (lock_holder_id(handle_->content()) == own_process_id()) {
        // Left by this run, which could not remove it then: it must go now, or every
        // later run would find it too.
        release_lock(io_, path_);
        handle_.reset();
        continue;
      }
      stale_ = true;
      handle_->rewrite(padded_to(own_content(), handle_->content().size()));
    }
    hold_lock(path_);
    taken_ = true;
    return true;
  }
  handle_.reset();
  return false;
}

void MailLock::release() {
  if (!taken_) return;
  taken_ = false;
  release_lock(io_, path_);  // removed while still held: a job waiting on this file then finds it gone
  handle_.reset();
}

void MailLock::leave() {
  if (!taken_) return;
  taken_ = false;
  forget_lock(path_);
  handle_.reset();
}

MailLock::~MailLock() {
  try {
    release();
  } catch (const BasicError&) {
  }
}

}  // namespace tarvo
