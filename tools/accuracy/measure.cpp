#include "accuracy/measure.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "kestral/kestral.h"
#include "kestral/path_scope.h"

namespace accuracy {

void Stat::Add(double err, std::size_t index, const Args& a) {
  if (!std::isfinite(err)) {
    ++nonfinite;
    err = INFINITY;
  } else {
    sum += err;
    ++finite;
  }
  Take(err, index, a);
}

void Stat::Merge(const Stat& later) {
  MergeLargest(later);
  sum += later.sum;
  finite += later.finite;
}

std::uint32_t RegionSeed(std::uint32_t seed, int row, int region) {
  // splitmix-style finaliser of the three numbers
  std::uint64_t z = (static_cast<std::uint64_t>(seed) << 16) ^ (static_cast<std::uint64_t>(row) << 8) ^
                    static_cast<std::uint64_t>(region);
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>(z ^ (z >> 31));
}

std::vector<const Row*> SelectRows(const std::vector<std::string>& names, std::vector<std::string>& unknown) {
  std::vector<const Row*> out;
  for (const Row& r : Rows())
    if (names.empty() || std::find(names.begin(), names.end(), r.name) != names.end()) out.push_back(&r);
  for (const std::string& n : names)
    if (std::none_of(Rows().begin(), Rows().end(), [&](const Row& r) { return n == r.name; })) unknown.push_back(n);
  return out;
}

namespace {

constexpr std::size_t kChunk = 8192;

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Arguments and results of up to kChunk consecutive samples of one region,
// and the statistics the worker derives from them.
struct Chunk {
  std::size_t first = 0;  // index of the first sample in the region
  std::vector<Args> args;
  std::vector<std::vector<Outputs>> outs;     // [slot][sample]
  std::vector<long> side;                     // [slot] failed side conditions
  bool paths_identical = true;                // every library slot pair agrees bit for bit
  std::vector<std::array<Stat, 2>> dbl, ext;  // [slot][output]
  std::unique_ptr<plot::Columns> columns;     // with Options::columns
};

void Evaluate(const Row& row, const std::vector<Slot>& slots, const plot::Axis* axis, Chunk& ch) {
  ch.dbl.assign(slots.size(), {});
  ch.ext.assign(slots.size(), {});
  std::array<oracle::Exact, 2> exact;
  for (std::size_t i = 0; i < ch.args.size(); ++i) {
    row.exact(ch.args[i], exact);
    const int column = ch.columns ? axis->Column(ch.args[i]) : 0;
    for (std::size_t s = 0; s < slots.size(); ++s) {
      for (int k = 0; k < row.outputs; ++k) {
        long double v = ch.outs[s][i].v[k];
        double dbl = oracle::UlpErrorDouble(static_cast<double>(v), exact[k]);
        double ext = oracle::UlpErrorExtended(v, exact[k]);
        ch.dbl[s][k].Add(dbl, ch.first + i, ch.args[i]);
        ch.ext[s][k].Add(ext, ch.first + i, ch.args[i]);
        if (ch.columns) ch.columns->Add(column, static_cast<int>(s), k, dbl, ext);
      }
    }
  }
}

// Worker pool with a bounded queue, so that the producing thread does not
// run ahead of MPFR by more than a few chunks.
class Pool {
 public:
  explicit Pool(int workers) : limit_(static_cast<std::size_t>(2 * workers)) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Run(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      closing_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  void Submit(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mu_);
    room_.wait(lock, [this] { return jobs_.size() < limit_; });
    jobs_.push_back(std::move(job));
    ready_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mu_);
    idle_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mu_);
        ready_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_;
      }
      room_.notify_one();
      job();
      {
        std::lock_guard<std::mutex> lock(mu_);
        --running_;
      }
      idle_.notify_all();
    }
  }

  std::size_t limit_;
  std::mutex mu_;
  std::condition_variable ready_, room_, idle_;
  std::deque<std::function<void()>> jobs_;
  int running_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

// One row and region being measured: its chunks, in sample order.
struct Task {
  const Row* row;
  int region;
  std::vector<Slot> slots;
  std::vector<std::unique_ptr<Chunk>> chunks;
  std::shared_ptr<plot::Collector> columns;  // with Options::columns
};

// Which slots run while CoprocessorType is 3 and which while it is 2. The
// path is one global of the library, read at every call, so all the calls on
// one path run together on the workers, and the global changes only when no
// library call is under way.
enum class Pass { k387, k287 };

bool InPass(const Slot& slot, Pass pass) {
  return pass == Pass::k287 ? slot.path == PathLabel::k287 : slot.path != PathLabel::k287;
}

// Runs the chunk's slots of one pass over its arguments, on a worker.
void RunPass(const Task& t, Chunk& ch, Pass pass) {
  for (std::size_t s = 0; s < t.slots.size(); ++s) {
    const Slot& slot = t.slots[s];
    if (!InPass(slot, pass)) continue;
    for (std::size_t i = 0; i < ch.args.size(); ++i) slot.impl->call(ch.args[i], ch.outs[s][i]);
  }
}

// After both passes: the paths compared bit for bit, then the outputs brought
// to the scale of the exact values.
void Finish(const Task& t, const Options& opt, Chunk& ch) {
  for (std::size_t s = 0; s + 1 < t.slots.size(); ++s) {
    if (t.slots[s].path != PathLabel::k387) continue;
    for (std::size_t i = 0; i < ch.args.size() && ch.paths_identical; ++i)
      for (int k = 0; k < t.row->outputs; ++k)
        if (!SameBits(ch.outs[s][i].v[k], ch.outs[s + 1][i].v[k])) ch.paths_identical = false;
  }
  for (std::size_t s = 0; s < t.slots.size(); ++s) {
    for (std::size_t i = 0; i < ch.args.size(); ++i) {
      Outputs& o = ch.outs[s][i];
      if (t.row->normalise && t.row->normalise(ch.args[i], o)) ++ch.side[s];
      if (opt.perturb != 0)
        for (int k = 0; k < t.row->outputs; ++k) o.v[k] *= 1.0L + opt.perturb;
    }
  }
}

// Counts the library jobs of one pass still to finish.
class PassCounter {
 public:
  void Start(std::size_t jobs) {
    std::lock_guard<std::mutex> lock(mu_);
    left_ = jobs;
  }
  void Done() {
    std::lock_guard<std::mutex> lock(mu_);
    if (--left_ == 0) finished_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mu_);
    finished_.wait(lock, [this] { return left_ == 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable finished_;
  std::size_t left_ = 0;
};

std::string FunctionName(const Row& row, const Impl& im, int output) {
  std::string name = im.name;
  if (row.output_names[output][0]) name += std::string(" (") + row.output_names[output] + ")";
  return name;
}

void Collect(const Task& t, long count, std::vector<Result>& out) {
  bool identical = true;
  for (const auto& ch : t.chunks) identical = identical && ch->paths_identical;
  for (int k = 0; k < t.row->outputs; ++k) {
    for (std::size_t s = 0; s < t.slots.size(); ++s) {
      const Slot& slot = t.slots[s];
      if (identical && slot.path == PathLabel::k287) continue;  // reported as "both"
      Result r;
      r.row = t.row;
      r.output = k;
      r.function = FunctionName(*t.row, *slot.impl, k);
      r.path = identical && slot.path == PathLabel::k387 ? PathLabel::kBoth : slot.path;
      r.region = t.row->regions[t.region].name;
      r.count = count;
      r.has_extended = slot.impl->kind != ImplKind::kReference && t.row->extended_output[k];
      for (const auto& ch : t.chunks) {
        r.dbl.Merge(ch->dbl[s][k]);
        r.ext.Merge(ch->ext[s][k]);
        r.side_failures += ch->side[s];
      }
      if (t.columns) r.columns = t.columns->Take(static_cast<int>(s), k);
      out.push_back(std::move(r));
    }
  }
}

}  // namespace

std::vector<Result> Measure(const Options& opt, Progress& progress) {
  std::vector<std::string> unknown;
  std::vector<Task> tasks;
  for (const Row* row : SelectRows(opt.only, unknown)) {
    int regions = opt.hard_regions ? static_cast<int>(row->regions.size()) : 1;
    for (int g = 0; g < regions; ++g) {
      tasks.push_back({row, g, SlotsOf(*row), {}, nullptr});
      if (opt.columns)
        tasks.back().columns = std::make_shared<plot::Collector>(
            plot::Axis::ForRegion(*row, g, Lcg(RegionSeed(opt.seed, row->number, g))),
            static_cast<int>(tasks.back().slots.size()), row->outputs);
    }
  }
  progress.total = static_cast<long>(tasks.size()) * opt.count;

  int workers = opt.threads > 0 ? opt.threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
  // Chunks go to the workers in batches. Each batch runs its 80387 pass
  // (with the reference and runtime functions), then its 80287 pass; a chunk
  // goes on to its evaluation as soon as its 80287 pass is done, so MPFR keeps
  // the workers busy while the next batch's 80387 pass waits for the last
  // 80287 calls of this one.
  const std::size_t batch = static_cast<std::size_t>(2 * workers);
  kestral::PathScope path_scope;
  {
    Pool pool(workers);
    PassCounter pass;
    for (Task& t : tasks) {
      Lcg rng(RegionSeed(opt.seed, t.row->number, t.region));
      const Region& region = t.row->regions[t.region];
      for (long first = 0; first < opt.count;) {
        std::vector<Chunk*> chunks;
        for (; first < opt.count && chunks.size() < batch; first += static_cast<long>(kChunk)) {
          auto ch = std::make_unique<Chunk>();
          ch->first = static_cast<std::size_t>(first);
          ch->args.resize(static_cast<std::size_t>(std::min<long>(kChunk, opt.count - first)));
          for (Args& a : ch->args) region.draw(rng, a);
          if (t.columns) ch->columns = t.columns->NewChunk(ch->first, ch->args.size());
          ch->outs.assign(t.slots.size(), std::vector<Outputs>(ch->args.size()));
          ch->side.assign(t.slots.size(), 0);
          chunks.push_back(ch.get());
          t.chunks.push_back(std::move(ch));
        }
        const Task* task = &t;
        pass.Wait();  // the previous batch's 80287 calls
        path_scope.Set(3);
        pass.Start(chunks.size());
        for (Chunk* raw : chunks)
          pool.Submit([task, raw, &pass] {
            RunPass(*task, *raw, Pass::k387);
            pass.Done();
          });
        pass.Wait();
        path_scope.Set(2);
        pass.Start(chunks.size());
        for (Chunk* raw : chunks)
          pool.Submit([task, raw, &pass, &opt, &progress] {
            RunPass(*task, *raw, Pass::k287);
            pass.Done();
            Finish(*task, opt, *raw);
            Evaluate(*task->row, task->slots, task->columns ? &task->columns->axis() : nullptr, *raw);
            if (task->columns) task->columns->Deposit(std::move(raw->columns));
            progress.done += static_cast<long>(raw->args.size());
            // Only the statistics outlive the evaluation.
            std::vector<Args>().swap(raw->args);
            std::vector<std::vector<Outputs>>().swap(raw->outs);
          });
      }
    }
    pass.Wait();
    path_scope.Restore();
    pool.Wait();
  }

  std::vector<Result> results;
  for (const Task& t : tasks) Collect(t, opt.count, results);
  return results;
}

}  // namespace accuracy
