#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/private_folder.h"

// A JACK server of the test's own under a name no running one has, on the dummy
// backend (no sound card: it plays in real time into nothing) with two
// playback ports at `rate` (44100 Hz unless told). Its clients find it by
// that name and start no server of their own. Ended when it goes.
class JackServer {
 public:
  explicit JackServer(int rate = 44100);
  ~JackServer();
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  // Whether it takes clients; when not, log() tells why.
  bool ready() const { return ready_; }
  std::string log() const;

  const std::string& name() const { return name_; }
  int rate() const { return rate_; }
  // What a client needs in its environment to reach this server and no other.
  const std::vector<std::string>& environment() const { return environment_; }
  const PrivateFolder& folder() const { return folder_; }

  // Ends the server as `kill` does (SIGTERM), without waiting for its
  // clients; start() starts it again under the same name and returns whether
  // it takes clients. Not SIGKILL: a JACK server that cannot unregister
  // leaves its entry in the machine's registry of JACK servers, which holds
  // eight, and no new server starts once they are taken.
  void kill();
  bool start();
  // Sends the server a signal: SIGSTOP holds it still, answering no client,
  // until SIGCONT.
  void signal(int signalNumber) { server_->signal(signalNumber); }

  // Runs a JACK tool (jack_lsp, jack_rec...) against this server to its end;
  // whether it ended with exit code 0.
  bool run(const std::vector<std::string>& command, const std::string& logName) const;

 private:
  PrivateFolder folder_{"synth_jack"};
  std::string name_;
  int rate_;
  std::vector<std::string> environment_;
  std::unique_ptr<ChildProcess> server_;
  bool ready_ = false;
};
