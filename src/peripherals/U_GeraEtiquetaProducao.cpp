#include "peripherals/U_GeraEtiquetaProducao.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <shared_mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "base/FalhaBanco.h"
#include "base/U_MensagemPadrao.h"
#include "base/U_VESKA.h"
#include "db/EDatabaseError.h"
#include "db/TQuery.h"
#include "forms/Application.h"
#include "forms/Thread.h"
#include "forms/core/Encoding.h"
#include "forms/core/Exception.h"
#include "forms/core/Folders.h"
#include "forms/core/StrUtils.h"
#include "peripherals/U_EnvioPortaImpressora.h"
#include "peripherals/U_EtiquetaZPL.h"
#include "printers/Printers.h"
#include "printers/RawPrinter.h"

// ---------------------------------------------------------------------------------------------
// The label lock and the live batches

void TFixCriticalSection::Acquire() {
  static const std::atomic<bool> nunca{false};
  AcquireUnless(nunca);
}

bool TFixCriticalSection::AcquireUnless(const std::atomic<bool>& parar) {
  return AcquireReserved(Reserve(), parar);
}

unsigned long long TFixCriticalSection::Reserve() {
  std::lock_guard lock(mutex_);
  const unsigned long long turno = ++proximo_;
  fila_.push_back(turno);
  return turno;
}

void TFixCriticalSection::Withdraw(unsigned long long turno) {
  {
    std::lock_guard lock(mutex_);
    const auto it = std::find(fila_.begin(), fila_.end(), turno);
    if (it != fila_.end()) fila_.erase(it);
  }
  livre_.notify_all();
}

bool TFixCriticalSection::AcquireReserved(unsigned long long turno, const std::atomic<bool>& parar) {
  const bool gui = qApp && forms::IsGuiThread();
  std::unique_lock lock(mutex_);
  while (preso_ || fila_.empty() || fila_.front() != turno) {
    if (parar) {
      lock.unlock();
      Withdraw(turno);
      return false;
    }
    if (gui) {
      // A batch holding the lock may be waiting for the GUI thread to show a message.
      lock.unlock();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      lock.lock();
      livre_.wait_for(lock, std::chrono::milliseconds(2));
    } else {
      livre_.wait_for(lock, std::chrono::milliseconds(20));
    }
  }
  fila_.pop_front();
  preso_ = true;
  return true;
}

void TFixCriticalSection::Release() {
  {
    std::lock_guard lock(mutex_);
    preso_ = false;
  }
  livre_.notify_all();
}

bool TFixCriticalSection::TryEnter() {
  std::lock_guard lock(mutex_);
  if (preso_ || !fila_.empty()) return false;
  preso_ = true;
  return true;
}

namespace {

// A batch started by CriarEtq: its thread is joined once it has ended, so that no batch thread
// still runs the library's code when a wait for the batches says they are over.
struct LoteVivo {
  TGeraEtiquetaTesteira* lote = nullptr;  // null once the batch has freed itself
  long long ordem = 0;                    // batches in the order they were started
  std::string descricao;
  std::thread thread;
  bool terminou = false;
};

// The live batches. Never destroyed: a batch thread may outlive the library's objects.
struct Lotes {
  std::mutex mutex;
  std::condition_variable fim;
  std::list<std::shared_ptr<LoteVivo>> vivos;
  int ativos = 0;
  // Batches started while the exit runs show nothing either.
  bool saindo = false;
  long long iniciados = 0;
  // What batches that ended during the exit left unprinted, by the order they were started: the
  // labels not printed, and the one on its way in the background, if any (its state as heard).
  struct Interrompido {
    long long ordem = 0;
    std::string descricao;
    int naoImpressas = 0;
    std::shared_ptr<std::atomic<int>> emTransito;
  };
  std::vector<Interrompido> interrompidos;
};
Lotes& Registro() {
  static auto* lotes = new Lotes;
  return *lotes;
}

// Joins the threads of the batches that have ended.
void ColheTerminados() {
  std::vector<std::shared_ptr<LoteVivo>> terminados;
  {
    Lotes& r = Registro();
    std::lock_guard lock(r.mutex);
    for (auto it = r.vivos.begin(); it != r.vivos.end();)
      if ((*it)->terminou) {
        terminados.push_back(*it);
        it = r.vivos.erase(it);
      } else {
        ++it;
      }
  }
  for (auto& t : terminados)
    if (t->thread.joinable() && t->thread.get_id() != std::this_thread::get_id()) t->thread.join();
}

// A label finished in the background after its batch ended runs its batch's aoEnviar (the
// windows' database work) only while the library run that started it is up: the exit
// (EncerrarLotesEtiqueta) closes the gate; such a label stays owed, to be offered at the next run.
struct Portao {
  std::shared_mutex mutex;
  unsigned long long execucao = 0;
};
Portao& PortaoEntregas() {
  static auto* portao = new Portao;
  return *portao;
}

std::atomic<long long> g_esperaSaidaMs{10000};

std::atomic<long long> g_pausaMs{800};

const char* const kDataBase = "data_base";

// How the label files' names begin.
const char* const kPrefixoArquivo = "etiqueta_";

std::string Id(double id) {
  return forms::FloatToStr(id);
}

std::unique_ptr<db::TQuery> Query(const std::string& database) {
  auto q = std::make_unique<db::TQuery>();
  q->DatabaseName = database;
  return q;
}

// The label is not printed: the reason was shown, the batch goes on.
struct FalhaEtiqueta {};

// Waits until no batch runs or the time is up (processing events on the GUI thread).
bool AguardaAtivos(std::chrono::steady_clock::time_point limite) {
  const bool gui = qApp && forms::IsGuiThread();
  Lotes& r = Registro();
  std::unique_lock lock(r.mutex);
  while (r.ativos > 0) {
    if (std::chrono::steady_clock::now() >= limite) return false;
    if (gui) {
      // The batches' messages run here while we wait.
      lock.unlock();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      lock.lock();
      r.fim.wait_for(lock, std::chrono::milliseconds(2));
    } else {
      r.fim.wait_for(lock, std::chrono::milliseconds(50));
    }
  }
  return true;
}

std::chrono::steady_clock::time_point Limite(std::chrono::milliseconds timeout) {
  return timeout == std::chrono::milliseconds::max() ? std::chrono::steady_clock::time_point::max()
                                                     : std::chrono::steady_clock::now() + timeout;
}

}  // namespace

// Never destroyed: a batch thread may hold it while the process ends.
TFixCriticalSection& SecaoCriticaEtiqueta = *new TFixCriticalSection;

std::chrono::milliseconds PausaEtiqueta() {
  return std::chrono::milliseconds(g_pausaMs.load());
}
void SetPausaEtiqueta(std::chrono::milliseconds pausa) {
  g_pausaMs = pausa.count();
}

int LotesEtiquetaAtivos() {
  Lotes& r = Registro();
  std::lock_guard lock(r.mutex);
  return r.ativos;
}

std::vector<std::string> LotesEtiquetaEmAndamento() {
  Lotes& r = Registro();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> descricoes;
  for (const auto& v : r.vivos)
    if (!v->terminou) descricoes.push_back(v->descricao);
  return descricoes;
}

std::chrono::milliseconds EsperaSaidaLotes() {
  return std::chrono::milliseconds(g_esperaSaidaMs.load());
}
void SetEsperaSaidaLotes(std::chrono::milliseconds espera) {
  g_esperaSaidaMs = espera.count();
}

bool AguardarLotesEtiqueta(std::chrono::milliseconds timeout) {
  const bool terminaram = AguardaAtivos(Limite(timeout));
  ColheTerminados();
  return terminaram;
}

TSaidaLotesEtiqueta EncerrarLotesEtiqueta(std::chrono::milliseconds espera,
                                          std::chrono::milliseconds limite) {
  Lotes& r = Registro();
  // 1. No more messages: the batches go on, each failure is counted instead of shown.
  {
    std::lock_guard lock(r.mutex);
    r.saindo = true;
    r.interrompidos.clear();
    for (const auto& v : r.vivos)
      if (v->lote) v->lote->semMensagens = true;
  }
  // 2. The labels being printed are finished, within the time given.
  bool terminaram = AguardaAtivos(Limite(espera));
  // 3. The rest stop now: before their next label, and in any wait for a printer or the lock.
  const auto fim = Limite(limite);
  if (!terminaram) {
    {
      std::lock_guard lock(r.mutex);
      for (const auto& v : r.vivos)
        if (v->lote) {
          v->lote->abandonado = true;
          v->lote->cancelado = true;
        }
    }
    terminaram = AguardaAtivos(fim);
  }
  ColheTerminados();
  // 4. A label a printer had started to take is finished in the background: the exit waits for it
  // within its bound (on the GUI thread the station's windows go on answering meanwhile), and
  // names the ports whose label the process's end would cut.
  const bool gui = qApp && forms::IsGuiThread();
  while (printers::PendingDocuments() > 0 && std::chrono::steady_clock::now() < fim) {
    const auto resta =
        std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now());
    if (!gui) {
      printers::WaitPendingDocuments(resta);
      break;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    printers::WaitPendingDocuments(std::min(resta, std::chrono::milliseconds(20)));
  }
  std::vector<std::string> cortadas = printers::PendingCutPrinters();
  for (const auto& porta : cortadas) MarcaFormatoAberto(porta);
  {
    Portao& p = PortaoEntregas();
    std::unique_lock fecha(p.mutex);
    ++p.execucao;
  }
  TSaidaLotesEtiqueta saida;
  saida.portasComEtiquetaCortada = std::move(cortadas);
  std::lock_guard lock(r.mutex);
  r.saindo = false;
  std::vector<Lotes::Interrompido> interrompidos = std::move(r.interrompidos);
  r.interrompidos.clear();
  for (const auto& v : r.vivos)
    if (!v->terminou) {
      ++saida.aindaAtivos;
      interrompidos.push_back({v->ordem, v->descricao, v->lote ? v->lote->NaoImpressas() : 0,
                               v->lote ? v->lote->emTransito : nullptr});
    }
  std::sort(interrompidos.begin(), interrompidos.end(),
            [](const auto& a, const auto& b) { return a.ordem < b.ordem; });
  for (auto& i : interrompidos) {
    // The label on its way: got there (printed), every byte at the printer without its
    // confirmation (it may have printed), or cut or failed (not printed).
    int naoImpressas = i.naoImpressas;
    bool incerta = false;
    if (i.emTransito && naoImpressas > 0) {
      const int estado = i.emTransito->load();
      if (estado == 2) {
        --naoImpressas;
      } else if (estado == 1 || estado == 4) {
        --naoImpressas;
        incerta = true;
        ++saida.etiquetasIncertas;
      }
    }
    saida.etiquetasNaoImpressas += naoImpressas;
    if (naoImpressas > 0 || incerta) saida.interrompidos.push_back(std::move(i.descricao));
  }
  return saida;
}

// ---------------------------------------------------------------------------------------------
// The notices of a stopped printer

namespace {

// The notices are posted to the GUI thread through this object, which goes with the library's
// exit (taking any notice not shown yet with it); the writers' threads reach it under its mutex.
struct Avisos {
  std::mutex mutex;
  QObject* contexto = nullptr;
};
Avisos& RegistroAvisos() {
  static auto* avisos = new Avisos;  // a background sender may report after the exit
  return *avisos;
}

// The open notice of each port (GUI thread only).
std::map<std::string, QPointer<TF_MensagemPadrao>>& AvisosAbertos() {
  static auto* abertos = new std::map<std::string, QPointer<TF_MensagemPadrao>>;
  return *abertos;
}

// Every notice shown that still exists (GUI thread): one closed, or replaced by the next notice of
// its port, is deleted only once the event loop it was closed in is back, which may come after the
// library's exit; the exit deletes them all while the library's code is there.
std::vector<QPointer<TF_MensagemPadrao>>& AvisosCriados() {
  static auto* criados = new std::vector<QPointer<TF_MensagemPadrao>>;
  return *criados;
}

// The owed labels counted on each port past a stop (GUI thread): those not printed, those whose
// every byte the printer took before it dropped the connection, and the code the last of the
// others met (what the notice says of the printer).
struct DevidasDaPorta {
  int naoImpressas = 0;
  int incertas = 0;
  int codigo = ETIMEDOUT;
};
std::map<std::string, DevidasDaPorta>& DevidasPorPorta() {
  static auto* devidas = new std::map<std::string, DevidasDaPorta>;
  return *devidas;
}

// The ports whose offer waits for them to be free (GUI thread).
std::set<std::string>& OfertasAguardando() {
  static auto* aguardando = new std::set<std::string>;
  return *aguardando;
}

// Who hears that a port's owed labels may be offered (GUI thread).
struct Inscricoes {
  int proxima = 0;
  std::map<int, std::function<void(const std::string&)>> lista;
};
Inscricoes& InscricoesVolta() {
  static auto* inscricoes = new Inscricoes;
  return *inscricoes;
}

// Runs `f` on the GUI thread later, unless the library's exit took the notices away first.
void Posta(std::function<void()> f) {
  Avisos& a = RegistroAvisos();
  std::lock_guard lock(a.mutex);
  if (a.contexto) QMetaObject::invokeMethod(a.contexto, std::move(f), Qt::QueuedConnection);
}

// Hands the activation a notice gets back to the window the operator works in: the modal one,
// else the one that was active when the notice showed. A window system that activates a window
// as it shows whatever it asks (or when it is clicked) leaves the notice no keyboard either.
class DevolveAtivacao : public QObject {
 public:
  DevolveAtivacao(QWidget& aviso, QWidget* anterior) : QObject(&aviso), anterior_(anterior) {
    aviso.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::WindowActivate) {
      QWidget* alvo = QApplication::activeModalWidget();
      if (!alvo) alvo = anterior_;
      if (alvo && alvo != o && alvo->isVisible()) alvo->activateWindow();
    }
    return false;
  }

 private:
  QPointer<QWidget> anterior_;
};

// Keeps a notice within reach of the operator's mouse while a modal station window is open: Qt
// takes every click from a window outside the chain of the modal window on top, so the notice
// stands as that window's transient window (the window system keeps it above it, and its Ok
// takes the click), as it shows and whenever a modal window opens over it; when that window
// hides, the notice stands over the next one, or over the window it was made for.
class SegueJanelaModal : public QObject {
 public:
  explicit SegueJanelaModal(QWidget& aviso) : QObject(&aviso), aviso_(aviso) {
    aviso.installEventFilter(this);
  }

  void Acompanha() {
    QWindow* janela = aviso_.windowHandle();
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == &aviso_) modal = nullptr;
    if (modal_ != modal) {
      if (modal_) modal_->removeEventFilter(this);
      modal_ = modal;
      if (modal) modal->installEventFilter(this);
    }
    QWidget* dono = modal ? modal : aviso_.parentWidget();
    QWindow* pai = dono ? dono->window()->windowHandle() : nullptr;
    if (janela && pai && janela->transientParent() != pai) janela->setTransientParent(pai);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == &aviso_ && (e->type() == QEvent::WindowBlocked || e->type() == QEvent::Show))
      Acompanha();
    else if (o == modal_ && e->type() == QEvent::Hide) {
      // At once, before that window (the notice's transient parent) may be deleted, and again once
      // its modal loop is left.
      Acompanha();
      QMetaObject::invokeMethod(
          this, [this] { Acompanha(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QWidget& aviso_;
  QPointer<QWidget> modal_;
};

// The notice of a port, in place of the one it had (each port shows one at a time).
void AbreAviso(const std::string& porta, const QString& nome, const std::string& texto, bool som) {
  auto& abertos = AvisosAbertos();
  if (const auto it = abertos.find(porta); it != abertos.end() && it->second) it->second->close();
  auto* janela = new TF_MensagemPadrao(forms::Application::Instance().Owner());
  auto& criados = AvisosCriados();
  criados.erase(std::remove_if(criados.begin(), criados.end(), [](const auto& c) { return !c; }),
                criados.end());
  criados.emplace_back(janela);
  janela->setObjectName(nome);
  janela->setAttribute(Qt::WA_DeleteOnClose);
  // The operator goes on weighing: the notice takes no focus from the window being used, neither
  // as it shows nor later (a modal station window keeps every key: one that went to the notice,
  // which the modal window blocks, would be lost, Escape too, until the operator clicked back).
  // Its Ok is a click.
  janela->setAttribute(Qt::WA_ShowWithoutActivating);
  janela->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  new DevolveAtivacao(*janela, QApplication::activeWindow());
  janela->setWindowModality(Qt::NonModal);
  QFont fonte = janela->lblMsg->font();
  fonte.setPointSize(16);
  janela->lblMsg->setFont(fonte);
  janela->lblMsg->setText(QString::fromStdString(texto));
  janela->DisparaSomErro = som;
  janela->btnSim->hide();
  janela->btnNao->hide();
  QObject::connect(janela->btnOk, &QPushButton::clicked, janela, &QWidget::close);
  AjustaJanelaAoTexto(janela, janela->lblMsg);
  // Known as the port's before it shows: showing may run what was posted meanwhile.
  abertos[porta] = janela;
  auto* segue = new SegueJanelaModal(*janela);
  janela->show();
  segue->Acompanha();
}

// Once the port no longer holds the label its stop left (it reached the printer) and its printer
// is in no stop, those who asked hear that its owed labels may be offered; the tally and its
// notice go. Asked again while it waits, it waits once.
void OfereceQuandoLivre(const std::string& porta) {
  QObject* contexto = nullptr;
  {
    Avisos& a = RegistroAvisos();
    std::lock_guard lock(a.mutex);
    contexto = a.contexto;
  }
  if (!contexto || !OfertasAguardando().insert(porta).second) return;
  auto* espera = new QTimer(contexto);
  espera->setInterval(100);
  QObject::connect(espera, &QTimer::timeout, espera, [espera, porta] {
    const std::vector<std::string> pendentes = printers::PendingPrinters();
    if (std::find(pendentes.begin(), pendentes.end(), porta) != pendentes.end() || printers::Stopped(porta))
      return;
    espera->stop();
    espera->deleteLater();
    OfertasAguardando().erase(porta);
    if (!DevidasPorPorta().erase(porta)) return;
    auto& abertos = AvisosAbertos();
    if (const auto it = abertos.find(porta);
        it != abertos.end() && it->second && it->second->objectName() == "F_AvisoEtiquetasDevidas")
      it->second->close();
    std::vector<std::function<void(const std::string&)>> ouvintes;
    for (const auto& [id, f] : InscricoesVolta().lista) ouvintes.push_back(f);
    for (const auto& f : ouvintes) f(porta);
  });
  espera->start();
}

void MostraAviso(const std::string& porta, bool parada, printers::StopKind tipo) {
  // A port that already owes labels of this stop keeps the notice that counts them.
  if (parada && DevidasPorPorta().count(porta)) return;
  std::string texto = TextoImpressoraVoltou(porta);
  if (parada)
    texto = tipo == printers::StopKind::Unreachable ? TextoImpressoraInacessivel(porta)
            : tipo == printers::StopKind::Queue     ? TextoFilaParada(porta)
                                                    : TextoImpressoraParada(porta);
  AbreAviso(porta,
            parada ? QStringLiteral("F_AvisoImpressoraParada") : QStringLiteral("F_AvisoImpressoraVoltou"),
            texto, parada);
  if (!parada && DevidasPorPorta().count(porta)) OfereceQuandoLivre(porta);
}

}  // namespace

std::string TextoImpressoraParada(const std::string& porta) {
  return "A impressora da porta " + porta +
         " parou de receber dados (papel, fita ou tampa aberta?). As etiquetas das caixas ficam na fila e "
         "serão impressas em ordem quando ela voltar; a pesagem pode continuar.";
}

std::string TextoImpressoraVoltou(const std::string& porta) {
  return "A impressora da porta " + porta +
         " voltou a receber dados: as etiquetas da fila estão sendo impressas.";
}

std::string TextoImpressoraInacessivel(const std::string& porta) {
  return "A impressora da porta " + porta +
         " não responde (desligada, reiniciando ou fora da rede?). As etiquetas das caixas ficam na fila e "
         "serão impressas em ordem quando ela voltar; a pesagem pode continuar.";
}

std::string TextoFilaParada(const std::string& porta) {
  return "A fila de impressão da impressora " + porta +
         " está parada (ou retém os trabalhos). As etiquetas das caixas ficam na fila e serão impressas em "
         "ordem quando ela voltar a imprimir; a pesagem pode continuar.";
}

std::string TextoEtiquetasDevidasPorta(const std::string& porta, int etiquetas, int codigo, int incertas) {
  std::string texto;
  if (etiquetas > 0) {
    const std::string devidas = std::to_string(etiquetas) +
                                " etiqueta(s) ficaram devidas e serão oferecidas para impressão quando ela "
                                "voltar";
    if (printers::Unreachable(codigo))
      texto = "A impressora da porta " + porta +
              " não responde (desligada, reiniciando ou fora da rede?) por mais tempo do que é aguardada: " +
              devidas;
    else if (codigo == printers::kJobNotPrinted)
      texto = "A fila de impressão da impressora " + porta + " não imprimiu as etiquetas: " + devidas +
              " a imprimir";
    else
      texto = "A impressora da porta " + porta + " parou por mais tempo do que é aguardada: " + devidas;
  }
  if (incertas > 0)
    texto += (texto.empty() ? "A impressora da porta " + porta + " recebeu " : "; além disso, ela recebeu ") +
             std::to_string(incertas) +
             " etiqueta(s) e derrubou a conexão sem confirmá-las: podem não ter sido impressas e serão "
             "oferecidas para conferência quando ela imprimir de novo";
  return texto + "; a pesagem pode continuar.";
}

void ContaEtiquetasDevidasPorta(const std::string& porta, int etiquetas, int codigo) {
  DevidasDaPorta& devidas = DevidasPorPorta()[porta];
  if (codigo == printers::kDroppedAfterTaking) {
    devidas.incertas += etiquetas;
  } else {
    devidas.naoImpressas += etiquetas;
    devidas.codigo = codigo;
  }
  const std::string texto =
      TextoEtiquetasDevidasPorta(porta, devidas.naoImpressas, devidas.codigo, devidas.incertas);
  // A stop's labels are offered once the printer is back and its port free (it may already be,
  // when the stop ended before they were counted); the others once it prints a label again.
  if (codigo != printers::kDroppedAfterTaking && codigo != printers::kJobNotPrinted)
    OfereceQuandoLivre(porta);
  // The port's notice of this stop, once shown, only counts on.
  if (const auto it = AvisosAbertos().find(porta); it != AvisosAbertos().end() && it->second &&
                                                   (it->second->objectName() == "F_AvisoEtiquetasDevidas" ||
                                                    it->second->objectName() == "F_AvisoImpressoraParada")) {
    it->second->setObjectName(QStringLiteral("F_AvisoEtiquetasDevidas"));
    it->second->lblMsg->setText(QString::fromStdString(texto));
    AjustaJanelaAoTexto(it->second.data(), it->second->lblMsg);
    return;
  }
  AbreAviso(porta, QStringLiteral("F_AvisoEtiquetasDevidas"), texto, true);
}

int EtiquetasDevidasPorta(const std::string& porta) {
  const auto it = DevidasPorPorta().find(porta);
  return it == DevidasPorPorta().end() ? 0 : it->second.naoImpressas + it->second.incertas;
}

void ImpressoraImprimiu(const std::string& porta) {
  if (DevidasPorPorta().count(porta)) OfereceQuandoLivre(porta);
}

std::vector<std::string> NomesDaImpressora(const std::string& porta, bool spool) {
  const std::string nome = forms::Trim(porta);
  std::vector<std::string> nomes;
  if (!spool) nomes.push_back(nome);
  if (spool || nome == "TSPRN" || nome == "PRN") {
    const std::string atual = ImpressoraAtual();
    if (!atual.empty() && std::find(nomes.begin(), nomes.end(), atual) == nomes.end()) nomes.push_back(atual);
  }
  return nomes;
}

int InscreveVoltaImpressora(std::function<void(const std::string& porta)> aoVoltar) {
  Inscricoes& i = InscricoesVolta();
  i.lista.emplace(++i.proxima, std::move(aoVoltar));
  return i.proxima;
}

void CancelaVoltaImpressora(int inscricao) {
  InscricoesVolta().lista.erase(inscricao);
}

void InstalaAvisosImpressora() {
  Avisos& a = RegistroAvisos();
  {
    std::lock_guard lock(a.mutex);
    if (!a.contexto) a.contexto = new QObject;
  }
  printers::SetStopObserver([](const std::string& porta, bool parada, printers::StopKind tipo) {
    Posta([porta, parada, tipo] { MostraAviso(porta, parada, tipo); });
  });
}

void RemoveAvisosImpressora() {
  printers::SetStopObserver(nullptr);
  QObject* contexto = nullptr;
  {
    Avisos& a = RegistroAvisos();
    std::lock_guard lock(a.mutex);
    std::swap(contexto, a.contexto);
  }
  delete contexto;
  for (auto& janela : AvisosCriados())
    if (janela) delete janela.data();
  AvisosCriados().clear();
  AvisosAbertos().clear();
  DevidasPorPorta().clear();
  OfertasAguardando().clear();
}

// ---------------------------------------------------------------------------------------------
// The batch

TGeraEtiquetaTesteira::TGeraEtiquetaTesteira(const TEtiqueta& etq) : etiqueta(etq) {
  dataBaseNameThread = forms::Trim(etq.dataBaseName);
  if (dataBaseNameThread.empty()) dataBaseNameThread = kDataBase;
}

std::unique_ptr<TGeraEtiquetaTesteira> TGeraEtiquetaTesteira::NovoLocal(const TEtiqueta& etq) {
  return std::unique_ptr<TGeraEtiquetaTesteira>(new TGeraEtiquetaTesteira(etq));
}

TGeraEtiquetaTesteira* CriarEtq(const TEtiqueta& etq, bool /*etqInterna*/) {
  ColheTerminados();
  auto* lote = new TGeraEtiquetaTesteira(etq);
  // Port batches take the label lock in the order they were started.
  if (!etq.usaSpoolImpressora) lote->turno_ = SecaoCriticaEtiqueta.Reserve();
  auto vivo = std::make_shared<LoteVivo>();
  vivo->lote = lote;
  vivo->descricao = "Porta " + etq.portaImpressora + ", layout " + Id(etq.idLayoutImpressao) + ", caixa " +
                    etq.numeroCaixa + ", " + std::to_string(std::max(etq.qtdEtiquetas, 1)) + " etiqueta(s)";
  Lotes& r = Registro();
  std::lock_guard lock(r.mutex);
  if (r.saindo) lote->semMensagens = true;
  vivo->ordem = ++r.iniciados;
  ++r.ativos;
  r.vivos.push_back(vivo);
  // The thread object is set under the registry's lock, before the batch can end and be joined.
  vivo->thread = std::thread([vivo] {
    TGeraEtiquetaTesteira* lote = vivo->lote;
    try {
      lote->Execute();
    } catch (...) {
    }
    Lotes& r = Registro();
    {
      std::lock_guard lock(r.mutex);
      const int naoImpressas = lote->NaoImpressas();
      if (lote->semMensagens && naoImpressas > 0)
        r.interrompidos.push_back({vivo->ordem, vivo->descricao, naoImpressas, lote->emTransito});
      vivo->lote = nullptr;
    }
    delete lote;
    {
      std::lock_guard lock(r.mutex);
      vivo->terminou = true;
      --r.ativos;
    }
    r.fim.notify_all();
  });
  return lote;
}

int TGeraEtiquetaTesteira::NaoImpressas() const {
  if (!etiqueta.imprimeTesteira) return 0;
  return std::max(std::max(etiqueta.qtdEtiquetas, 1) - impressas, 0);
}

void TGeraEtiquetaTesteira::ExibirMensagem() {
  // During the library's exit the batch shows nothing: the exit tells the operator once.
  if (semMensagens || abandonado) return;
  const std::string texto = mensagemSincronizada;
  const int fonte = tamanhoFonteMsg;
  const bool som = disparaSomErro;
  forms::Synchronize([&] { ExibeMensagem(texto, fonte, som); });
}

namespace {

// Shows a message of the batch (synchronized with the GUI thread).
void Mostrar(TGeraEtiquetaTesteira& lote, const std::string& texto, int fonte, bool som = true) {
  lote.mensagemSincronizada = texto;
  lote.tamanhoFonteMsg = fonte;
  lote.disparaSomErro = som;
  lote.ExibirMensagem();
}

}  // namespace

std::string TGeraEtiquetaTesteira::DescricaoEtiqueta() const {
  if (!etiqueta.idPallet.IsNull() && etiqueta.idPallet.AsFloat() != 0)
    return "Etiqueta do pallet " + Id(etiqueta.idPallet.AsFloat()) + ": ";
  if (!etiqueta.idGancheira.IsNull() && etiqueta.idGancheira.AsFloat() != 0)
    return "Etiqueta da gancheira " + Id(etiqueta.idGancheira.AsFloat()) + ": ";
  if (!etiqueta.numeroCaixa.empty() && forms::UpperCase(etiqueta.numeroCaixa) != "ISENTO")
    return "Etiqueta da caixa " + etiqueta.numeroCaixa + ": ";
  return "";
}

void TGeraEtiquetaTesteira::Execute() {
  // The library's exit may cancel this thread's waits for a printer.
  const printers::CancelScope cancelavel(&cancelado);
  const bool travou = !etiqueta.usaSpoolImpressora;
  if (etiqueta.qtdEtiquetas <= 0) etiqueta.qtdEtiquetas = 1;
  if (travou &&
      !SecaoCriticaEtiqueta.AcquireReserved(turno_ ? turno_ : SecaoCriticaEtiqueta.Reserve(), cancelado)) {
    // Stopped by the library's exit while waiting for the other port batches.
    terminouComErro = true;
    return;
  }
  struct Liberar {
    bool ativo;
    ~Liberar() {
      if (ativo) SecaoCriticaEtiqueta.Release();
    }
  } liberar{travou};
  etiqueta.iteracaoEtiquetas = 0;
  // The scope of the label being printed, kept past its failure to tell whether it went on in the
  // background.
  std::optional<printers::DeliveryScope> entrega;
  std::shared_ptr<std::atomic<int>> estadoAtual;
  try {
    for (int i = 0; i < etiqueta.qtdEtiquetas; ++i) {
      if (abandonado) {
        terminouComErro = true;
        break;
      }
      ++etiqueta.iteracaoEtiquetas;
      const bool isento = forms::UpperCase(etiqueta.numeroCaixa) == "ISENTO";
      if (!isento && (etiqueta.numeroCaixa.empty() || etiqueta.iteracaoEtiquetas > 1))
        etiqueta.numeroCaixa = GerarNumeroCaixa();
      // A label the printer stops taking for longer than it is waited for still goes whole in the
      // background: once it got there, and it was all the batch had left to print, what the batch
      // owes is cleared there (until then its owner is on its way and nobody prints it again).
      const bool ultima = etiqueta.iteracaoEtiquetas == etiqueta.qtdEtiquetas && falhas == 0;
      const unsigned long long execucao = [] {
        Portao& p = PortaoEntregas();
        std::shared_lock lock(p.mutex);
        return p.execucao;
      }();
      // The label's state as its printer tells it (see emTransito).
      auto estado = std::make_shared<std::atomic<int>>(0);
      entrega.reset();
      entrega.emplace(
          [aoEnviar = etiqueta.aoEnviar, aoIncerta = etiqueta.aoIncerta, ultima, execucao, estado,
           porta = etiqueta.usaSpoolImpressora ? ImpressoraAtual() : etiqueta.portaImpressora,
           fila = etiqueta.usaSpoolImpressora](printers::Outcome fim) {
            estado->store(fim == printers::Outcome::Delivered ? 2 : fim == printers::Outcome::Failed ? 3 : 4);
            Portao& p = PortaoEntregas();
            std::shared_lock lock(p.mutex);
            if (p.execucao != execucao || fim == printers::Outcome::Uncertain) {
              // Heard after the run's exit, or taken whole without a confirmation: its fate is for
              // the next offer to tell as unknown.
              if (fim != printers::Outcome::Failed && aoIncerta) aoIncerta();
            } else if (fim == printers::Outcome::Delivered && ultima && aoEnviar) {
              aoEnviar();
            } else if (fim == printers::Outcome::Failed && aoEnviar) {
              // The label its stop left on its way did not get there (the printer dropped it, the
              // queue gave the job up): the port's notice counts it owed, as the batch would have.
              Posta([porta, fila] {
                ContaEtiquetasDevidasPorta(porta, 1, fila ? printers::kJobNotPrinted : ECONNRESET);
              });
            }
          },
          [aoReceberBytes = etiqueta.aoReceberBytes, estado] {
            int antes = 0;
            estado->compare_exchange_strong(antes, 1);
            if (aoReceberBytes) aoReceberBytes();
          });
      estadoAtual = estado;
      if (etiqueta.imprimeTesteira) {
        if (!isento && etiqueta.numeroCaixa.empty()) {
          // A label that needs a box number is never printed without one.
          etiquetaImpressa = false;
          ++falhas;
          Mostrar(*this, "Não foi possível gerar o número da caixa! Etiqueta não impressa.", 20);
        } else if (EmitirEtiqueta(etiqueta.idLayoutImpressao)) {
          ++impressas;
          // A port that owes labels printed again: they may be offered.
          Posta([nomes = NomesDaImpressora(etiqueta.portaImpressora, etiqueta.usaSpoolImpressora)] {
            for (const auto& n : nomes) ImpressoraImprimiu(n);
          });
        } else {
          ++falhas;
        }
      }
      entrega.reset();
      if (etiquetaImpressa || !etiqueta.imprimeTesteira) std::this_thread::sleep_for(PausaEtiqueta());
    }
    if (falhas == 0 && !terminouComErro && etiquetaImpressa && etiqueta.aoEnviar) etiqueta.aoEnviar();
  } catch (const forms::EAbort&) {
    // Its message was shown where it was raised.
    terminouComErro = true;
  } catch (const EImpressoraSemResposta& e) {
    // The printer did not take this label: it is not printed, nor are the ones after it.
    terminouComErro = true;
    etiquetaImpressa = false;
    ++falhas;
    // The label on its way in the background (the printer stopped past its limit with it, its
    // queue holds it) is not owed: it gets there, or its own end tells.
    const bool aCaminho = entrega && entrega->HandedOver();
    if (aCaminho) emTransito = estadoAtual;
    entrega.reset();
    // Every byte at the printer, dropped before it confirmed: it may have printed.
    if (e.codigo == printers::kDroppedAfterTaking && etiqueta.aoIncerta) etiqueta.aoIncerta();
    if (ParadaDaPorta(e.codigo) && etiqueta.aoEnviar) {
      // A stop of the port (past the printer's limit, the port still holding the label it left,
      // a printer that cannot be reached, a queue that does not print) or a label whose fate the
      // printer left unknown: no box stops the operator; its labels stay recorded as owed (the
      // batch's owner clears them only when sent) and the port's one notice counts them. A batch
      // with no such record still tells the operator itself.
      const int devidas = NaoImpressas() - (aCaminho ? 1 : 0);
      if (!semMensagens && !abandonado && devidas > 0)
        Posta([porta = e.impressora.empty() ? etiqueta.portaImpressora : e.impressora, devidas,
               codigo = e.codigo] { ContaEtiquetasDevidasPorta(porta, devidas, codigo); });
      return;
    }
    try {
      Mostrar(
          *this,
          std::string("Impressão de etiquetas interrompida!\r") + DescricaoEtiqueta() + e.what() + "\r" +
              std::to_string(NaoImpressas() - (aCaminho ? 1 : 0)) +
              " etiqueta(s) deste lote não foram impressas." +
              (aCaminho ? "\rA etiqueta que a impressora já começou a receber será impressa inteira quando "
                          "ela voltar."
                        : ""),
          20);
    } catch (...) {
    }
  } catch (const std::exception& e) {
    // The batch ends here; the operator is told once.
    terminouComErro = true;
    try {
      // A database failure is told in the plant's words (its own text follows, for support).
      const bool banco = dynamic_cast<const db::EDatabaseError*>(&e) != nullptr && !base::BancoOcupado(e);
      const std::string texto =
          banco ? "Falha no banco de dados durante a impressão: " + std::to_string(NaoImpressas()) +
                      " etiqueta(s) deste lote não foram impressas e ficam pendentes para reimpressão.\r(" +
                      e.what() + ")"
                : base::TextoFalha(e);
      Mostrar(*this, std::string("Impressão de etiquetas interrompida!\r") + texto, 20);
    } catch (...) {
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Box numbering

std::string TGeraEtiquetaTesteira::GerarNumeroCaixa() {
  const double linha = static_cast<double>(etiqueta.idLinhaProducao);
  // 1. The line's factory code (a failure keeps the one we had).
  try {
    auto q = Query(dataBaseNameThread);
    q->SQL.Add("SELECT /*PRG #8214*/ CODIGO_FABRICA FROM VESKA_PCP.LINHA_PRODUCAO");
    q->SQL.Add(" WHERE ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO");
    q->ParamByName("ID_LINHA_PRODUCAO").SetAsFloat(linha);
    q->Open();
    etiqueta.codigoFabricaCodBar = q->IsEmpty() ? std::string() : q->Fields(0).AsString();
  } catch (const std::exception&) {
  }
  try {
    // 2. and 3. The company and its number format.
    const db::Variant empresa =
        BuscaCampo("VESKA_PCP.LINHA_PRODUCAO", "CODIGO_EMPRESA", "ID_LINHA_PRODUCAO", "", db::Variant(linha));
    auto q = Query(dataBaseNameThread);
    q->SQL.Add("SELECT p.* FROM VESKA_PCP.PARAMETRO_NUMERO_ETIQUETA p, VESKA_FIS.EMPRESA e");
    q->SQL.Add(" WHERE p.CODIGO_EMPRESA = e.CODIGO_EMPRESA AND e.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    if (empresa.IsNull())
      q->ParamByName("CODIGO_EMPRESA").SetValue(db::Variant());
    else
      q->ParamByName("CODIGO_EMPRESA").SetAsFloat(empresa.AsFloat());
    q->Open();
    std::string mascara;
    int imprimeEmpresa = 0;
    if (!q->IsEmpty()) {
      mascara = q->FieldByName("FORMATO_NUMERO_CAIXA").AsString();
      imprimeEmpresa = static_cast<int>(q->FieldByName("IMPRIME_EMPRESA").AsInteger());
    }
    // 4. The mask.
    if (mascara.empty()) mascara = "00000000";
    // The factory code must be a number before a sequence value is spent on it.
    double fabrica = 0;
    if (imprimeEmpresa == 1 && !forms::TryStrToFloat(forms::Trim(etiqueta.codigoFabricaCodBar), fabrica))
      return "";
    // 5. to 7.
    const double n = ProximoSequencial("VESKA_PCP.SQ_NUMERO_CAIXA");
    std::string numero = forms::FormatFloat(mascara, n);
    if (imprimeEmpresa == 1) numero += forms::FormatFloat("000", fabrica);
    return numero;
  } catch (const std::exception&) {
    return "";
  }
}

// ---------------------------------------------------------------------------------------------
// Label emission

std::string MontarExpressaoCampoLayout(const TCampoLayout& campo, char tipoColuna,
                                       TLinguagemEtiqueta linguagem) {
  auto literal = [](const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  };
  const std::string tipo = forms::UpperCase(campo.tipo);
  const bool valor = tipo == "V" || tipo == "U";
  const bool elimina = campo.eliminaEspacoVazio == 1;
  const bool fixo = campo.fixo == 1;
  const std::string n = std::to_string(campo.ordemRegistro);
  const std::string xn = "X" + n;
  if (!valor) {
    const std::string q = literal(campo.conteudo);
    if (elimina) return " TRIM(" + q + ") AS " + xn;
    return fixo ? " RPAD(" + q + ", " + campo.tamanho + ") AS " + xn : q + " AS " + xn;
  }
  if (tipoColuna != 'N' && tipoColuna != 'D' && tipoColuna != 'T') return "";
  const std::string c = "\"" + campo.conteudo + "\"";
  const std::string f = literal(campo.formato);
  const std::string a = xn + (tipo == "U" ? "UNICODE" : "");
  const std::string nls = "'NLS_NUMERIC_CHARACTERS='',.'''";
  const std::string t = campo.tamanho;
  if (tipoColuna == 'N') {
    const std::string e = "TO_CHAR(" + c + ", " + f + ", " + nls + ")";
    if (fixo) return elimina ? " TRIM(" + e + ") AS " + a : " RPAD(TRIM(" + e + "), " + t + ") AS " + a;
    return elimina ? " TRIM( " + e + ") AS " + a : " " + e + " AS " + a;
  }
  if (tipoColuna == 'D') {
    const std::string e = "TO_CHAR(" + c + " , " + f + ")";
    if (fixo) return elimina ? " TRIM(" + e + ") AS " + a : " RPAD(" + e + ", " + t + ") AS " + a;
    return elimina ? " TRIM( " + e + ") AS " + a : " " + e + " AS " + a;
  }
  // A text value is data at the printer: filtered first, then trimmed or padded to its width.
  std::string v = "REPLACE(REPLACE(REPLACE(" + c + ", CHR(13) || CHR(10), ' '), CHR(13), ' '), CHR(10), ' ')";
  if (linguagem == TLinguagemEtiqueta::ZPL) v = "REPLACE(REPLACE(" + v + ", '^', ' '), '~', ' ')";
  if (elimina) return " TRIM(" + v + ") AS " + a;
  return fixo ? " RPAD(" + v + ", " + t + ") AS " + a : " " + v + " AS " + a;
}

std::string PastaEtiquetas() {
  return forms::PrivateSubfolder(forms::SystemTempFolder(), "VESKA");
}

int LimpaArquivosEtiquetaOrfaos() {
  const std::string pasta = PastaEtiquetas();
  if (pasta.empty()) return 0;
  DIR* d = ::opendir(pasta.c_str());
  if (!d) return 0;
  int apagados = 0;
  const time_t agora = ::time(nullptr);
  while (const dirent* e = ::readdir(d)) {
    const std::string nome = e->d_name;
    if (nome.rfind(kPrefixoArquivo, 0) != 0) continue;
    const std::string caminho = pasta + nome;
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    // A file a living batch holds is locked; one just created may not be yet: only files of some
    // age that nobody holds go.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && agora - st.st_mtime >= 2 &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(caminho.c_str()) == 0)
      ++apagados;
    ::close(fd);
  }
  ::closedir(d);
  return apagados;
}

namespace {

db::Variant Numero(const db::Variant& v) {
  return db::Variant(v.AsFloat());
}
db::Variant Numero(long double v) {
  return db::Variant(static_cast<double>(v));
}
db::Variant Data(double v) {
  return db::Variant::DateTime(v);
}
db::Variant Data(const db::Variant& v) {
  return v.IsNull() ? db::Variant() : db::Variant::DateTime(v.AsDateTime());
}

// The values a batch offers a layout's query, in the order they are bound.
TParametrosEtiquetaList ValoresOferecidos(const TEtiqueta& e, const std::string& sql,
                                          bool comandoImpressora) {
  TParametrosEtiquetaList lista;
  const std::vector<std::string> declarados = db::ParamNamesOf(sql);
  auto declara = [&](const char* nome) {
    for (const auto& d : declarados)
      if (forms::AnsiUpperCase(d) == nome) return true;
    return false;
  };
  auto oferece = [&](const char* nome, int tipo, const std::function<db::Variant()>& valor) {
    if (!declara(nome)) return;
    auto item = std::make_unique<TParametrosEtiqueta>();
    item->nome = nome;
    item->tipoDados = tipo;
    item->valor = valor();
    lista.Add(std::move(item));
  };
  auto empresa = [&] {
    db::Variant v;
    if (e.idLinhaProducao != 0)
      v = BuscaCampo("VESKA_PCP.LINHA_PRODUCAO", "CODIGO_EMPRESA", "ID_LINHA_PRODUCAO", "",
                     db::Variant(static_cast<double>(e.idLinhaProducao)));
    if (v.IsNull() && (!comandoImpressora || e.idLinhaProducao == 0)) v = e.codigoEmpresa;
    return v.IsNull() ? db::Variant() : Numero(v);
  };
  oferece("ID_LOTE_ENTRADA", 6, [&] { return Numero(e.idLoteEntrada); });
  oferece("NUMERO_CAIXA", 1, [&] { return db::Variant(e.numeroCaixa); });
  oferece("ID_IDIOMA", 6, [&] { return Numero(e.idIdioma); });
  oferece("MAQUINA", 1, [&] {
    return db::Variant(BuscaCampo("VESKA_PCP.PARAMETRO_BALANCA", "ID_PARAMETRO_BALANCA", "upper(ESTACAO)", "",
                                  db::Variant(forms::UpperCase(NomeTerminal())))
                           .AsString());
  });
  oferece("DATA_IMPRESSA", 11, [&] { return Data(e.dataImpressa); });
  oferece("DATA_PRODUCAO", 11, [&] { return Data(e.dataProducao); });
  if (comandoImpressora) oferece("DATA", 11, [&] { return Data(e.dataProducao); });
  oferece("PESO", 6, [&] { return Numero(e.pesoLiquido); });
  oferece("NUMERO_LOTE", 6, [&] { return db::Variant(e.numeroLote); });
  oferece("DATA_VALIDADE", 11, [&] {
    return Data(comandoImpressora ? e.dataValidade
                                  : static_cast<double>(static_cast<long long>(e.dataValidade)));
  });
  oferece("QUANTIDADE", 6, [&] { return db::Variant(static_cast<double>(e.qtdPC)); });
  oferece("CODIGO_PRODUTO", 1, [&] { return db::Variant(e.codigoProduto); });
  oferece("TARA_CAIXA", 6, [&] { return Numero(e.taraCaixa); });
  oferece("TARA_EMBALAGEM", 6, [&] { return Numero(e.taraEmbalagem); });
  oferece("PESO_BRUTO", 6, [&] { return Numero(e.pesoBruto); });
  oferece("PESO_LIQUIDO", 6, [&] { return Numero(e.pesoLiquido); });
  oferece("SEQUENCIAL_PRODUTO", 6, [&] { return db::Variant(e.sequencialProduto); });
  oferece("CODIGO_EMPRESA", 6, empresa);
  oferece("EMPRESA", 6, empresa);
  oferece("CLIENTE", 6, [&] { return Numero(e.codigoCliente); });
  oferece("CODIGO_FABRICA", 1, [&] { return db::Variant(e.codigoFabricaCodBar); });
  oferece("PRODUTO_SIMILAR", 1, [&] { return db::Variant(e.codigoProdutoSimilar.AsString()); });
  oferece("SEQUENCIAL_PRODUTO_SIMILAR", 6, [&] { return Numero(e.sequencialProdutoSimilar); });
  oferece("ID_CARCACA_PESAGEM", 6, [&] { return Numero(e.idCarcacaPesagem); });
  oferece("CRACHA", 1, [&] { return db::Variant(e.cracha); });
  oferece("DATA_ABATE", 11, [&] { return Data(e.dataAbate); });
  oferece("EMPRESA_CONECTADA", 6, [&] { return db::Variant(static_cast<double>(EmpresaAtual())); });
  oferece("ID_PALLET", 6, [&] { return Numero(e.idPallet); });
  oferece("ID_GANCHEIRA", 6, [&] { return Numero(e.idGancheira); });
  oferece("BANDA", 3, [&] { return db::Variant(static_cast<int64_t>(e.banda)); });
  if (comandoImpressora) {
    oferece("RASTREABILIDADE", 1, [&] { return db::Variant(e.rastreabilidade); });
    oferece("ID_TABELA_PCP", 6, [&] { return Numero(e.idTabelaPcp); });
    oferece("ID_ITEM_TABELA_PCP", 6, [&] { return Numero(e.idItemTabelaPcp); });
  }
  return lista;
}

void Vincular(db::TQuery& q, const TParametrosEtiquetaList& lista) {
  for (int i = 0; i < lista.Count(); ++i) {
    const TParametrosEtiqueta* item = lista.Get(i);
    db::TParam* p = q.Params.FindParam(item->nome);
    if (!p) continue;
    switch (item->tipoDados) {
      case 1:
        p->SetAsString(item->valor.AsString());
        break;
      case 3:
        p->SetAsInteger(item->valor.AsInteger());
        break;
      case 6:
        if (item->valor.IsNull())
          p->SetValue(db::Variant());
        else
          p->SetAsFloat(item->valor.AsFloat());
        break;
      default:
        if (item->valor.IsNull())
          p->SetValue(db::Variant());
        else
          p->SetAsDateTime(item->valor.AsDateTime());
        break;
    }
  }
}

// A label file of its own: "etiqueta_" + the box number (letters, digits, '-' and '_' only) and a
// unique ending, created empty and private in the label folder, and held (`trava`, its descriptor
// with an exclusive lock) until the batch lets it go.
std::string NovoArquivoEtiqueta(const std::string& pasta, const std::string& numeroCaixa, int& trava) {
  std::string nome;
  for (char c : numeroCaixa) nome += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
  std::string modelo = pasta + kPrefixoArquivo + nome + "_XXXXXX";
  std::vector<char> buf(modelo.begin(), modelo.end());
  buf.push_back('\0');
  const int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) throw forms::Exception("Não foi possível criar o arquivo de etiqueta em " + pasta);
  ::flock(fd, LOCK_EX);  // a new file: nobody else holds it
  trava = fd;
  return std::string(buf.data());
}

// The descriptor that holds a label file, let go when the batch is done with it.
struct TravaArquivo {
  int fd = -1;
  TravaArquivo() = default;
  TravaArquivo(const TravaArquivo&) = delete;
  TravaArquivo& operator=(const TravaArquivo&) = delete;
  ~TravaArquivo() {
    if (fd >= 0) ::close(fd);
  }
};

// The bytes of a label file, as far as they could be read: `aberto` tells whether the file
// opened, `lido` whether it was read to its end (a failing read ends it with what came before).
std::string LerArquivo(const std::string& caminho, bool& aberto, bool& lido) {
  std::string bytes;
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  aberto = fd >= 0;
  lido = aberto;
  if (!aberto) return bytes;
  char bloco[65536];
  for (;;) {
    const ssize_t n = ::read(fd, bloco, sizeof bloco);
    if (n > 0) {
      bytes.append(bloco, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      lido = false;
      break;
    }
  }
  ::close(fd);
  return bytes;
}
std::string LerArquivo(const std::string& caminho, bool& ok) {
  bool lido = false;
  std::string bytes = LerArquivo(caminho, ok, lido);
  ok = ok && lido;
  return bytes;
}

// The formatting query of a field layout: one select-list expression per field, the record each
// column belongs to, and whether it holds a value of the data query.
struct FormatacaoCampos {
  std::string selecao;
  std::vector<int> grupos;
  std::vector<bool> deDados;  // the column holds a value of the data query, not the layout's text
  bool impressaoDll = false;  // a field of kind "U": the label is one wide text
  TLinguagemEtiqueta linguagem = TLinguagemEtiqueta::Texto;
};

// The printer language of a field layout: ZPL when its own texts (the constant fields) are.
TLinguagemEtiqueta LinguagemDosCampos(db::TQuery& campos) {
  for (campos.First(); !campos.Eof(); campos.Next()) {
    const std::string tipo = forms::UpperCase(campos.FieldByName("TIPO").AsString());
    if (tipo != "V" && tipo != "U" && TextoZPL(campos.FieldByName("CONTEUDO").AsString()))
      return TLinguagemEtiqueta::ZPL;
  }
  return TLinguagemEtiqueta::Texto;
}

FormatacaoCampos MontarFormatacaoCampos(db::TQuery& campos, db::TQuery& dados) {
  FormatacaoCampos f;
  f.linguagem = LinguagemDosCampos(campos);
  for (campos.First(); !campos.Eof(); campos.Next()) {
    TCampoLayout c;
    c.ordemRegistro = static_cast<int>(campos.FieldByName("ORDEM_REGISTRO").AsInteger());
    c.tipo = campos.FieldByName("TIPO").AsString();
    c.formato = campos.FieldByName("FORMATO").AsString();
    c.tamanho = campos.FieldByName("TAMANHO").AsString();
    c.conteudo = campos.FieldByName("CONTEUDO").AsString();
    c.eliminaEspacoVazio = static_cast<int>(campos.FieldByName("ELIMINA_ESPACO_VAZIO").AsInteger());
    c.fixo = static_cast<int>(campos.FieldByName("FIXO").AsInteger());
    char tipoColuna = 0;
    const std::string tipo = forms::UpperCase(c.tipo);
    if (tipo == "V" || tipo == "U") {
      const db::TField& coluna = dados.FieldByName(c.conteudo);  // a missing column fails the label
      if (coluna.IsNumeric())
        tipoColuna = 'N';
      else if (coluna.DataType() == db::FieldType::DateTime || coluna.DataType() == db::FieldType::Date)
        tipoColuna = 'D';
      else if (coluna.DataType() == db::FieldType::String || coluna.DataType() == db::FieldType::FixedChar ||
               coluna.DataType() == db::FieldType::Memo)
        tipoColuna = 'T';
      if (tipo == "U") f.impressaoDll = true;
    }
    const std::string expressao = MontarExpressaoCampoLayout(c, tipoColuna, f.linguagem);
    if (forms::Trim(expressao).empty()) continue;
    f.selecao += f.selecao.empty() ? "SELECT " + expressao : ", \r" + expressao;
    f.grupos.push_back(c.ordemRegistro);
    f.deDados.push_back(tipo == "V" || tipo == "U");
  }
  return f;
}

// The wide text of a label: every column of every row, UNICODE columns decoded from hex (a value
// decoded here is filtered as the formatting query filters the others).
std::string TextoLargo(db::TQuery& linhas, const FormatacaoCampos& formato) {
  std::string texto;
  for (linhas.First(); !linhas.Eof(); linhas.Next())
    for (int i = 0; i < linhas.FieldCount(); ++i) {
      const db::TField& f = linhas.Fields(i);
      const bool deDados =
          i < static_cast<int>(formato.deDados.size()) && formato.deDados[static_cast<size_t>(i)];
      if (forms::UpperCase(f.FieldName()).find("UNICODE") == std::string::npos) {
        texto += f.AsString();
      } else {
        const std::string valor = HexParaWideString(f.AsString());
        texto += deDados ? LimparValorEtiqueta(valor, formato.linguagem) : valor;
      }
    }
  return texto;
}

// The label file's text: one line per layout record of every row.
std::string ConteudoArquivoEtiqueta(db::TQuery& linhas, const std::vector<int>& grupos) {
  std::string conteudo;
  for (linhas.First(); !linhas.Eof(); linhas.Next()) {
    std::string linha;
    for (int i = 0; i < linhas.FieldCount(); ++i) {
      const int grupo = i < static_cast<int>(grupos.size()) ? grupos[static_cast<size_t>(i)] : 0;
      if (i > 0 && grupo != grupos[static_cast<size_t>(i - 1)]) {
        conteudo += forms::Trim(linha) + "\r\n";
        linha.clear();
      }
      linha += linhas.Fields(i).AsString();
    }
    conteudo += forms::Trim(linha) + "\r\n";
  }
  return conteudo;
}

}  // namespace

bool TGeraEtiquetaTesteira::EmitirEtiqueta(double idLayout) {
  const std::string id = Id(idLayout);
  // 1. The layout.
  auto layout = Query(dataBaseNameThread);
  layout->SQL.Add(
      "SELECT /*PRG #8214*/ ID_LAYOUT_EXP, DESCRICAO, PREFIXO, EXTENSAO, TIPO, ID_IDIOMA, SQL, ATIVO,");
  layout->SQL.Add("       NVL(NOVO_LAYOUT, 0) NOVO_LAYOUT");
  layout->SQL.Add("  FROM VESKA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :ID_LAYOUT_EXP");
  layout->ParamByName("ID_LAYOUT_EXP").SetAsFloat(idLayout);
  layout->Open();
  // 2. A layout that does not exist ends the batch.
  if (layout->IsEmpty()) {
    Mostrar(*this, "Verifique a existência do Layout Informado(" + id + ")!", 20);
    forms::Abort();
  }
  const std::string sql = layout->FieldByName("SQL").AsString();
  // 3. Printer-command layouts (ATIVO is not looked at on this route).
  if (layout->FieldByName("NOVO_LAYOUT").AsInteger() == 1) {
    const TParametrosEtiquetaList parametros = ValoresOferecidos(etiqueta, sql, true);
    bool impresso = false;
    try {
      impresso = ImprimirLayoutZPL(parametros, etiqueta.portaImpressora, idLayout);
    } catch (const EImpressoraSemResposta&) {
      throw;
    } catch (const std::exception& e) {
      Mostrar(*this, e.what(), 20);
      impresso = false;
    }
    etiquetaImpressa = impresso;
    return impresso;
  }
  // 4. Field layouts.
  bool impresso = false;
  bool semLinhas = false;
  TravaArquivo trava;
  std::string arquivo;
  try {
    // 1. and 2. The folder and a label file of our own.
    const std::string pasta = PastaEtiquetas();
    if (pasta.empty()) throw forms::Exception("Pasta temporária das etiquetas não disponível");
    // 3. Inactive layouts do not print.
    if (layout->FieldByName("ATIVO").AsInteger() == 0) {
      Mostrar(*this, "O Layout Informado(" + id + ") encontra-se inativo! Por favor, verifique!", 20);
      forms::Abort();
    }
    // 4. The data query.
    const TParametrosEtiquetaList parametros = ValoresOferecidos(etiqueta, sql, false);
    auto dados = Query(dataBaseNameThread);
    dados->SQL.SetText(sql);
    Vincular(*dados, parametros);
    dados->Open();
    // 5. The fields.
    auto campos = Query(dataBaseNameThread);
    campos->SQL.Add(
        "SELECT /*PRG #8214*/ r.ORDEM ORDEM_REGISTRO, l.ID_LAYOUT_EXP_CAMPO, l.ID_LAYOUT_EXP_REGISTRO,");
    campos->SQL.Add(
        "       l.ORDEM, l.TIPO, l.FORMATO, l.TAMANHO, l.CONTEUDO, l.NOME, l.ELIMINA_ESPACO_VAZIO, r.FIXO");
    campos->SQL.Add("  FROM VESKA_VEN.LAYOUT_EXP_CAMPO l, VESKA_VEN.LAYOUT_EXP_REGISTRO r");
    campos->SQL.Add(
        " WHERE l.ID_LAYOUT_EXP_REGISTRO = r.ID_LAYOUT_EXP_REGISTRO AND r.ID_LAYOUT_EXP = :ID_LAYOUT_EXP");
    campos->SQL.Add(" ORDER BY r.ORDEM, l.ORDEM");
    campos->ParamByName("ID_LAYOUT_EXP").SetAsFloat(idLayout);
    campos->Open();
    // 6. and 7. The formatting query; grupos holds each column's record.
    const FormatacaoCampos formato = MontarFormatacaoCampos(*campos, *dados);
    if (formato.impressaoDll) Impressaodll = true;
    const std::string& selecao = formato.selecao;
    const std::vector<int>& grupos = formato.grupos;
    const std::string formatacao =
        selecao.empty() ? "SELECT NULL LINHA FROM (" + sql + ")" : selecao + "   FROM (" + sql + ")";
    // 8. The formatting query, with the data query's values.
    auto linhas = Query(dataBaseNameThread);
    linhas->SQL.SetText(formatacao);
    Vincular(*linhas, parametros);
    linhas->Open();
    if (linhas->IsEmpty()) {
      // 9. Nothing to print.
      std::string texto =
          "Etiqueta não impressa, faça a pesagem novamente.Layout (" + id + ") ! Parametros: ";
      for (int i = 0; i < dados->ParamCount(); ++i)
        texto += dados->Params[i].Name() + " = " + dados->Params[i].AsString() + "\r";
      texto += "Total parametros: " + std::to_string(dados->ParamCount());
      semLinhas = true;
      Mostrar(*this, texto, 20);
    } else if (Impressaodll) {
      // 10. One wide text, sent directly.
      const std::string texto = TextoLargo(*linhas, formato);
      if (forms::Trim(texto).empty()) {
        // Nothing would reach the printer: the label is not printed.
        Mostrar(*this, "Etiqueta vazia do Layout (" + id + "), nada foi enviado à impressora !", 20);
        impresso = false;
      } else {
        try {
          EnviarTextoPortaImpressora(texto, etiqueta.portaImpressora);
          impresso = true;
        } catch (const EImpressoraSemResposta&) {
          throw;
        } catch (const std::exception& e) {
          Mostrar(*this, e.what(), 20);
          impresso = false;
        }
      }
    } else {
      // 11. The label file: one line per layout record.
      arquivo = NovoArquivoEtiqueta(pasta, etiqueta.numeroCaixa, trava.fd);
      const std::string conteudo = ConteudoArquivoEtiqueta(*linhas, grupos);
      std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
      out << forms::ToWin1252(conteudo);
      out.close();
      if (!out) throw forms::Exception("Falha ao gravar o arquivo " + arquivo);
      impresso = true;
    }
  } catch (const EImpressoraSemResposta&) {
    throw;
  } catch (const std::exception& e) {
    // 12.
    const bool abortado = dynamic_cast<const forms::EAbort*>(&e) != nullptr;
    Mostrar(*this,
            "Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r" +
                layout->FieldByName("ID_LAYOUT_EXP").AsString() + " - " +
                layout->FieldByName("DESCRICAO").AsString() + "!\r\r" +
                (abortado ? std::string("Operation aborted") : base::TextoFalha(e)),
            9);
    impresso = false;
    if (!arquivo.empty()) forms::DeleteFile(arquivo), arquivo.clear();
  }
  // 13. The layout's last use.
  if (idLayout != 0) SetarDataUtilizacaoLayout(dataBaseNameThread, idLayout);
  // 14. The label file goes to the spooler or the port, then away.
  if (!arquivo.empty()) {
    struct Apagar {
      const std::string& arquivo;
      ~Apagar() { forms::DeleteFile(arquivo); }
    } apagar{arquivo};
    const int r = etiqueta.usaSpoolImpressora ? ImprimirArquivoSpool(arquivo)
                                              : ImprimirArquivoPorta(arquivo, etiqueta.portaImpressora);
    impresso = r == 0;
  }
  // 15.
  Impressaodll = false;
  if (semLinhas) return false;  // counted as not printed; etiquetaImpressa stays as it was
  etiquetaImpressa = impresso;
  return impresso;
}

// ---------------------------------------------------------------------------------------------
// Outputs

int TGeraEtiquetaTesteira::ImprimirArquivoPorta(const std::string& arquivo, const std::string& porta) {
  disparaSomErro = false;
  bool falhou = false;
  auto mensagem = [&](const std::string& texto) {
    Mostrar(*this, texto, 20);
    falhou = true;
  };
  if (!forms::FileExists(arquivo)) return 1;
  bool aberto = false, lido = false;
  std::string bruto = LerArquivo(arquivo, aberto, lido);
  if (!aberto)
    mensagem("Problemas ao acessar o arquivo de impressão \"" + arquivo + "\"!");
  else if (!lido)
    mensagem("Problemas ao ler o arquivo de impressão \"" + arquivo + "\"!");
  // The lines joined without separators.
  std::string texto;
  for (char c : forms::FromWin1252(bruto))
    if (c != '\r' && c != '\n') texto += c;
  if (forms::Trim(texto).empty()) {
    // Nothing would reach the printer: the label is not printed.
    if (!falhou) mensagem("Arquivo de impressão \"" + arquivo + "\" vazio, nada foi enviado à impressora !");
    return 1;
  }
  if (forms::UpperCase(porta) == "GENERIC") {
    if (!ImprimirRawSpooler(porta, texto))
      mensagem("Problemas ao abrir conexão com a porta " + porta + " da impressora !");
    return falhou ? 1 : 0;
  }
  const std::string destino = (porta == "TSPRN" || porta == "PRN") ? ImpressoraAtual() : porta;
  printers::RawPrinter p;
  if (destino.empty()) {
    mensagem("Problemas ao abrir a porta " + porta + " da impressora !");
    return 1;
  }
  if (!p.Open(destino)) {
    // A printer that cannot be reached (off, rebooting, unplugged) is a stop of its port.
    if (ImpressoraParada(p.ErrorCode())) SemRespostaImpressora(porta, p.ErrorCode(), destino);
    mensagem("Problemas ao abrir a porta " + porta + " da impressora !");
    return 1;
  }
  // A printer that stops taking data ends the batch; the label counts as sent only once the printer
  // took all of it (EndDocument).
  auto parada = [&] {
    if (!ImpressoraParada(p.ErrorCode())) return;
    const int codigo = p.ErrorCode();
    p.Close();
    SemRespostaImpressora(porta, codigo, destino);
  };
  // A printer-command label after a cut one first discards the format the cut one left open; the
  // mark goes once all of this label got there (here or in the background).
  std::function<void()> descartou;
  const std::string saida = TextoParaImpressora(destino, texto, descartou);
  std::optional<printers::DeliveryScope> descarte;
  if (descartou)
    descarte.emplace([descartou](printers::Outcome o) {
      if (o != printers::Outcome::Failed) descartou();
    });
  const bool enviado = p.StartDocument("Spooler Document Name", "RAW") && p.StartPage() &&
                       p.Write(forms::ToWin1252(saida) + "\r\n") && p.EndPage();
  if (!enviado) {
    parada();
    mensagem("Problemas ao enviar dados para a impressora !");
  }
  if (enviado && !p.EndDocument()) {
    parada();
    mensagem("Problemas ao enviar dados para a impressora !");
  }
  if (!p.Close() && !falhou) mensagem("Problemas ao fechar a conexão com a impressora !");
  if (!falhou && descartou) descartou();
  return falhou ? 1 : 0;
}

int TGeraEtiquetaTesteira::ImprimirArquivoSpool(const std::string& arquivo) {
  disparaSomErro = false;
  const std::string impressora = ImpressoraAtual();
  printers::RawPrinter p;
  if (impressora.empty() || !p.Open(impressora)) {
    Mostrar(
        *this,
        "Impressora Padrão não localizada !\rCaso não exista impressora Padrão Instale uma ou use impressão "
        "diretamente para porta da Impressora selecionando por exemplo a porta \"LPT1\"!",
        9);
    return p.ErrorCode() ? p.ErrorCode() : 1;
  }
  auto erro = [&](const std::string& texto) {
    const int codigo = p.ErrorCode() ? p.ErrorCode() : 1;
    Mostrar(*this, texto + "\r\rCódigo Técnico do Erro => " + std::to_string(codigo), 9);
    p.Close();
    return codigo;
  };
  bool lido = false;
  const std::string bytes = LerArquivo(arquivo, lido);
  if (!lido) return erro("Problemas ao transferir dados da impressão para fila de Impressão!");
  if (forms::Trim(forms::FromWin1252(bytes)).empty()) {
    // An empty label would be a job that prints nothing.
    Mostrar(*this, "Arquivo de impressão \"" + arquivo + "\" vazio, nada foi enviado à impressora !", 9);
    p.Close();
    return 1;
  }
  if (!p.StartDocument("Spooler Document Name", "RAW"))
    return erro("Problemas ao adicionar a impressão na fila de Impressão!");
  if (!p.Write(bytes)) return erro("Problemas ao transferir dados da impressão para fila de Impressão!");
  if (!p.EndDocument()) {
    // The queue did not print it (it gave the job up, stopped past its limit with it, or the
    // exit cancelled the wait): the label is not printed yet, as with a printer that stopped.
    const int codigo = p.ErrorCode();
    if (codigo == ETIMEDOUT || codigo == ECANCELED || codigo == printers::kJobNotPrinted) {
      p.Close();
      SemRespostaImpressora(impressora, codigo, impressora);
    }
    return erro("Problemas ao escalonar impressão na fila de Impressão!");
  }
  p.Close();
  return 0;
}
