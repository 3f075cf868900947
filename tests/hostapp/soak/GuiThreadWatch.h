#pragma once
// What a station's GUI thread did while it stalled: a thread of its own watches the GUI thread's
// ticks, and while they stop it reads the GUI thread's state from /proc (running or runnable,
// sleeping, in an uninterruptible wait; the system call it waits in, with the file or socket that
// call names; the kernel's wait channel) and its time on a CPU and waiting for one; at half the
// limit of a stall and at the limit it asks the GUI thread for its stack, by a signal whose handler
// only records the return addresses. Once the stall ends the GUI thread tells all of it: the
// stall's own time (what is left once the time the thread was runnable but had no CPU is taken
// out) tells a thread the machine starved from one that waited or worked.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kbsoak {

namespace detail {

inline std::string LeArquivo(const std::string& caminho) {
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char bloco[1024];
  const ssize_t n = ::read(fd, bloco, sizeof bloco - 1);
  ::close(fd);
  return n > 0 ? std::string(bloco, static_cast<size_t>(n)) : std::string();
}

// What descriptor `fd` of this process is ("socket:[123]", a path).
inline std::string Descritor(long fd) {
  char alvo[256];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), alvo, sizeof alvo - 1);
  return "fd " + std::to_string(fd) +
         (n > 0 ? " " + std::string(alvo, static_cast<size_t>(n)) : std::string());
}

// The name of system call `n`, and whether its first argument is a descriptor.
inline std::string NomeDaChamada(long n, bool& descritor) {
  struct Chamada {
    long numero;
    const char* nome;
    bool descritor;
  };
  static const Chamada chamadas[] = {
      {SYS_read, "read", true},
      {SYS_write, "write", true},
      {SYS_pread64, "pread64", true},
      {SYS_pwrite64, "pwrite64", true},
      {SYS_ioctl, "ioctl", true},
      {SYS_fcntl, "fcntl", true},
      {SYS_flock, "flock", true},
      {SYS_fsync, "fsync", true},
      {SYS_fdatasync, "fdatasync", true},
      {SYS_connect, "connect", true},
      {SYS_sendto, "sendto", true},
      {SYS_recvfrom, "recvfrom", true},
      {SYS_sendmsg, "sendmsg", true},
      {SYS_recvmsg, "recvmsg", true},
      {SYS_close, "close", true},
      {SYS_openat, "openat", false},
      {SYS_futex, "futex", false},
      {SYS_ppoll, "ppoll", false},
#ifdef SYS_poll
      {SYS_poll, "poll", false},
#endif
#ifdef SYS_select
      {SYS_select, "select", false},
#endif
      {SYS_pselect6, "pselect6", false},
      {SYS_epoll_pwait, "epoll_pwait", false},
      {SYS_nanosleep, "nanosleep", false},
      {SYS_clock_nanosleep, "clock_nanosleep", false},
      {SYS_wait4, "wait4", false},
      {SYS_mmap, "mmap", false},
      {SYS_munmap, "munmap", false},
  };
  for (const Chamada& c : chamadas)
    if (c.numero == n) {
      descritor = c.descritor;
      return c.nome;
    }
  descritor = false;
  return "syscall " + std::to_string(n);
}

}  // namespace detail

// One reading of a thread's /proc files.
struct Amostra {
  char estado = '?';     // R running or runnable, S sleeping, D an uninterruptible wait, ...
  long long cpuNs = 0;   // time on a CPU
  long long filaNs = 0;  // time runnable, waiting on a run queue for a CPU
  std::string onde;      // the system call it is in (with its descriptor) and the wait channel
};

inline Amostra LeThread(pid_t tid, bool comOnde) {
  const std::string pasta = "/proc/self/task/" + std::to_string(tid) + "/";
  Amostra a;
  std::sscanf(detail::LeArquivo(pasta + "schedstat").c_str(), "%lld %lld", &a.cpuNs, &a.filaNs);
  const std::string stat = detail::LeArquivo(pasta + "stat");
  if (const auto fim = stat.rfind(')'); fim != std::string::npos && fim + 2 < stat.size())
    a.estado = stat[fim + 2];
  if (!comOnde) return a;
  const std::string chamada = detail::LeArquivo(pasta + "syscall");
  long numero = -1;
  unsigned long long arg[6] = {};
  if (std::sscanf(chamada.c_str(), "%ld %llx %llx %llx", &numero, &arg[0], &arg[1], &arg[2]) >= 2 &&
      numero >= 0) {
    bool descritor = false;
    a.onde = detail::NomeDaChamada(numero, descritor);
    if (descritor) {
      a.onde += " " + detail::Descritor(static_cast<long>(arg[0]));
    } else if (a.onde == "poll" || a.onde == "ppoll") {
      // The first descriptor it polls, read from the thread's own array.
      pollfd p{};
      const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
      if (mem >= 0) {
        if (::pread(mem, &p, sizeof p, static_cast<off_t>(arg[0])) == static_cast<ssize_t>(sizeof p))
          a.onde += " " + detail::Descritor(p.fd) + " of " + std::to_string(arg[1]) + ", " +
                    std::to_string(static_cast<long long>(arg[2])) + " ms";
        ::close(mem);
      }
    }
  } else {
    a.onde = chamada.compare(0, 7, "running") == 0 ? "outside a system call" : "?";
  }
  std::string canal = detail::LeArquivo(pasta + "wchan");
  if (!canal.empty() && canal != "0") a.onde += " [" + canal + "]";
  return a;
}

class VigiaDaThread {
 public:
  // On the GUI thread; `limiteMs`: the stall limit, the stack is asked for at its half and at it.
  explicit VigiaDaThread(int limiteMs)
      : limiteMs_(limiteMs > 0 ? limiteMs : 1000),
        tid_(static_cast<pid_t>(::syscall(SYS_gettid))),
        gui_(pthread_self()) {
    // The first backtrace loads the unwinder: never in the handler.
    void* quadros[4];
    backtrace(quadros, 4);
    struct sigaction acao {};
    acao.sa_handler = &VigiaDaThread::Handler;
    acao.sa_flags = SA_RESTART;
    sigemptyset(&acao.sa_mask);
    sigaction(Sinal(), &acao, nullptr);
    ultimo_.store(Agora());
    thread_ = std::thread([this] { Olha(); });
  }
  ~VigiaDaThread() {
    {
      std::lock_guard l(mutex_);
      fim_ = true;
    }
    acorda_.notify_all();
    thread_.join();
  }
  VigiaDaThread(const VigiaDaThread&) = delete;
  VigiaDaThread& operator=(const VigiaDaThread&) = delete;

  // The GUI thread's tick.
  void Tique() { ultimo_.store(Agora()); }

  // The stacks recorded in the stall going on (none once the GUI thread ticks).
  int Pilhas() {
    std::lock_guard l(mutex_);
    return parada_.inicio == ultimo_.load() ? static_cast<int>(parada_.pilhas.size()) : 0;
  }

  // The stall of `ms` that ends at this tick (on the GUI thread, before its Tique): " cpu=C fila=F
  // propria=P ..." for its line, then a line per stack ("## PILHA at N ms:") and per frame ("##   #i
  // module+0xoffset symbol").
  std::string Relato(long long ms) {
    const Amostra agora = LeThread(tid_, false);
    const long long fim = Agora();
    std::lock_guard l(mutex_);
    Recolhe(fim);
    if (parada_.inicio != ultimo_.load() || !parada_.temBase) return " (the watcher saw nothing of it)";
    const long long janela = std::max<long long>(1, (fim - parada_.baseEm) / 1000000);
    const long long cpu = (agora.cpuNs - parada_.base.cpuNs) / 1000000;
    // The time runnable without a CPU, of the measured window, that falls in the stall.
    long long fila = (agora.filaNs - parada_.base.filaNs) / 1000000;
    if (janela > ms) fila = fila * ms / janela;
    fila = std::min(fila, ms);
    std::string r = " cpu=" + std::to_string(cpu) + " fila=" + std::to_string(fila) +
                    " propria=" + std::to_string(ms - fila) + " (ms, of " + std::to_string(janela) +
                    " ms measured); states";
    for (const auto& [estado, n] : parada_.estados) r += std::string(" ") + estado + "x" + std::to_string(n);
    r += "; in:";
    std::vector<std::pair<int, std::string>> ondes;
    for (const auto& [onde, n] : parada_.ondes) ondes.push_back({n, onde});
    std::sort(ondes.rbegin(), ondes.rend());
    for (size_t i = 0; i < ondes.size() && i < 6; ++i)
      r += (i ? ", " : " ") + ondes[i].second + " x" + std::to_string(ondes[i].first);
    for (const Pilha& p : parada_.pilhas) {
      r += "\n## PILHA at " + std::to_string(p.aos) + " ms:";
      for (size_t i = 0; i < p.quadros.size(); ++i)
        r += "\n##   #" + std::to_string(i) + " " + Quadro(p.quadros[i]);
    }
    return r;
  }

 private:
  struct Pilha {
    long long aos = 0;  // ms into the stall
    std::vector<void*> quadros;
  };
  struct Parada {
    long long inicio = -1;  // the tick it follows
    bool temBase = false;
    Amostra base;
    long long baseEm = 0;
    std::map<char, int> estados;
    std::map<std::string, int> ondes;
    std::vector<Pilha> pilhas;
    int pedidas = 0;
    long long pedidaAos = 0;
  };

  static int Sinal() { return SIGRTMIN + 4; }
  static long long Agora() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // The stack asked for and its answer: only the return addresses, async-signal-safe.
  static std::atomic<int>& Pedido() {
    static std::atomic<int> pedido{0};  // 0 none, 1 asked, 2 recorded
    return pedido;
  }
  static void** Quadros() {
    static void* quadros[48];
    return quadros;
  }
  static int& Contados() {
    static int n = 0;
    return n;
  }
  static void Handler(int) {
    const int erro = errno;
    if (Pedido().load() == 1) {
      Contados() = backtrace(Quadros(), 48);
      Pedido().store(2);
    }
    errno = erro;
  }

  // A frame: the module and the offset in it, and the symbol the module exports, if any.
  static std::string Quadro(void* endereco) {
    Dl_info info{};
    if (!dladdr(endereco, &info) || !info.dli_fname) return "?";
    char texto[64];
    std::snprintf(
        texto, sizeof texto, "+0x%lx",
        static_cast<unsigned long>(static_cast<char*>(endereco) - static_cast<char*>(info.dli_fbase)));
    std::string modulo = info.dli_fname;
    if (modulo.empty() || modulo[0] != '/') {
      // The program itself, by the name it was started with.
      char caminho[4096];
      const ssize_t n = ::readlink("/proc/self/exe", caminho, sizeof caminho - 1);
      if (n > 0) modulo.assign(caminho, static_cast<size_t>(n));
    }
    std::string q = modulo + texto;
    if (info.dli_sname) {
      int status = 0;
      char* nome = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
      q += " " + std::string(status == 0 && nome ? nome : info.dli_sname);
      std::free(nome);
    }
    return q;
  }

  // The answer of a stack asked for, into the stall (under the mutex).
  void Recolhe(long long agora) {
    if (Pedido().load() != 2) return;
    Pilha p;
    p.aos = parada_.pedidaAos;
    p.quadros.assign(Quadros(), Quadros() + Contados());
    (void)agora;
    parada_.pilhas.push_back(std::move(p));
    Pedido().store(0);
  }

  void Olha() {
    std::unique_lock l(mutex_);
    while (!acorda_.wait_for(l, std::chrono::milliseconds(20), [this] { return fim_; })) {
      const long long agora = Agora(), ultimo = ultimo_.load();
      const long long ms = (agora - ultimo) / 1000000;
      l.unlock();
      const Amostra a = LeThread(tid_, ms >= 100);
      l.lock();
      Recolhe(agora);
      if (ms < 100) {
        // The latest reading while the thread ticks: where a stall's times start.
        base_ = a;
        baseEm_ = agora;
        temBase_ = true;
        continue;
      }
      if (parada_.inicio != ultimo) {
        parada_ = Parada();
        parada_.inicio = ultimo;
        parada_.temBase = temBase_;
        parada_.base = base_;
        parada_.baseEm = baseEm_;
        if (Pedido().load() == 1) Pedido().store(0);  // a request of a stall that ended unanswered
      }
      ++parada_.estados[a.estado];
      ++parada_.ondes[std::string(1, a.estado) + " " + a.onde];
      const long long proximo = parada_.pedidas == 0 ? limiteMs_ / 2 : limiteMs_;
      if (parada_.pedidas < 2 && ms >= proximo && Pedido().load() == 0) {
        ++parada_.pedidas;
        parada_.pedidaAos = ms;
        Pedido().store(1);
        pthread_kill(gui_, Sinal());
      }
    }
  }

  const int limiteMs_;
  const pid_t tid_;
  const pthread_t gui_;
  std::atomic<long long> ultimo_{0};
  std::mutex mutex_;
  std::condition_variable acorda_;
  bool fim_ = false;
  Amostra base_;
  long long baseEm_ = 0;
  bool temBase_ = false;
  Parada parada_;
  std::thread thread_;
};

}  // namespace kbsoak
