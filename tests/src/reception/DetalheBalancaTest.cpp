// The detail window's entry modes and scale input: the fixed-model frames, the mode table, the
// manual release, and weighing sessions driven by the scale simulator over a pseudo-terminal
// (one byte per millisecond) and over TCP on loopback.
#include <QGridLayout>
#include <QMessageBox>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "PtyPair.h"
#include "ReceptionFixture.h"
#include "ScaleSim.h"
#include "devices/SerialPorts.h"
#include "forms/core/Folders.h"
#include "peripherals/U_RotinaBalanca.h"
#include "peripherals/U_SelecionarBalanca.h"
#include "reception/U_LeituraFixaBalanca.h"
#include "reception/U_Login.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"

namespace {

// -- Fixed-model frames ---------------------------------------------------------------------------

TModeloBalancaFixa Modelo(const char* nome) {
  TModeloBalancaFixa m;
  m.Balanca = nome;
  m.CaracterInicio = 2;
  m.CaracterFim = 3;
  m.NumeroDecimais = 3;
  m.PosicoesInicioEstab = 2;  // DIGITRON
  m.PosicoesInicioPeso = 3;
  m.TamanhoString = 6;
  return m;
}

TEST(LeituraFixaQuadroTest, EveryModelReadsOnlyInsideTheFrame) {
  struct Caso {
    const char* nome;
    const char* modelo;
    std::string quadro;
    bool valido;
    const char* estab;
    double leitura;
  };
  const Caso casos[] = {
      // TOLEDO: stability two after the start character, six weight characters from four after it.
      {"toledo estável", "TOLEDO",
       "\x02"
       "AE0012500\r",
       true, "E", 12.5},
      {"toledo depois de lixo", "TOLEDO",
       "xx\x02"
       "AM0001000\r",
       true, "M", 1.0},
      {"toledo peso ilegível", "TOLEDO",
       "\x02"
       "AE001x500\r",
       true, "E", 0},
      {"toledo peso em branco", "TOLEDO",
       "\x02"
       "AE0      \r",
       true, "E", 0},
      {"toledo peso cortado", "TOLEDO",
       "\x02"
       "AE00125",
       false, "", 0},
      {"toledo só o início", "TOLEDO",
       "\x02"
       "A",
       false, "", 0},
      {"toledo início no fim", "TOLEDO", "AE0012500\x02", false, "", 0},
      {"toledo sem início", "TOLEDO", "AE0012500\r", false, "", 0},
      {"toledo vazio", "TOLEDO", "", false, "", 0},
      // LIDER: the last complete value between start and end; its last character is the
      // stability character, the weight comes before its first occurrence.
      {"lider", "LIDER",
       "\x02"
       "012500E\x03",
       true, "E", 12.5},
      {"lider vários valores", "LIDER",
       "\x02"
       "001000E\x03\x02"
       "002000E\x03\x02"
       "0030",
       true, "E", 2.0},
      {"lider sem fim", "LIDER",
       "\x02"
       "012500E",
       true, "", 0},
      {"lider peso ilegível", "LIDER",
       "\x02"
       "01x500E\x03",
       true, "E", 0},
      {"lider sem início", "LIDER", "012500E\x03", false, "", 0},
      // DIGITRON: stability at its position in the raw frame, weight counted from the start
      // character (from the first character without one), digits only.
      {"digitron", "DIGITRON",
       "\x02"
       "E012500\r",
       true, "E", 12.5},
      {"digitron sem início", "DIGITRON", "xE0-1250\r", true, "E", 1.25},
      {"digitron peso cortado", "DIGITRON",
       "\x02"
       "E0125",
       false, "", 0},
      {"digitron estabilidade fora", "DIGITRON", "\x02", false, "", 0},
      {"digitron sem dígitos", "DIGITRON",
       "\x02"
       "Eabcdef\r",
       true, "E", 0},
      {"outro modelo", "PRIX",
       "\x02"
       "E012500\r",
       true, "", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const TLeituraFixaQuadro l = LeituraFixaQuadro(Modelo(c.modelo), c.quadro);
    EXPECT_EQ(l.Valido, c.valido);
    EXPECT_EQ(l.Estabilidade, c.estab);
    EXPECT_DOUBLE_EQ(l.Leitura, c.leitura);
  }
  // Positions a station may hold that lie outside any frame.
  TModeloBalancaFixa m = Modelo("DIGITRON");
  for (int p : {-5, 0, 40}) {
    m.PosicoesInicioPeso = p;
    EXPECT_FALSE(LeituraFixaQuadro(m,
                                   "\x02"
                                   "E012500\r")
                     .Valido)
        << p;
  }
  m = Modelo("DIGITRON");
  m.TamanhoString = -1;
  EXPECT_FALSE(LeituraFixaQuadro(m,
                                 "\x02"
                                 "E012500\r")
                   .Valido);
}

TEST(LeituraFixaQuadroTest, RetornaValorAndTestaReal) {
  struct Caso {
    const char *inicio, *fim, *texto, *valor;
  };
  const Caso casos[] = {
      {"<", ">", "<12>", "12"},  {"<", ">", "<12><34>", "34"}, {"<", ">", "<12><34", "12"},
      {"<", ">", "><12>", "12"}, {"<", ">", "12", ""},         {"|", "|", "|12|", ""},
      {"<", ">", "", ""},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(TF_Recepcao_Produto_Detalhe::RetornaValor(c.inicio, c.fim, c.texto), c.valor) << c.texto;
  for (const char* t : {"", "  ", "12", " 12,5 ", "-3"})
    EXPECT_TRUE(TF_Recepcao_Produto_Detalhe::TestaReal(t)) << t;
  for (const char* t : {"12a", "x", "1,2,3"}) EXPECT_FALSE(TF_Recepcao_Produto_Detalhe::TestaReal(t)) << t;
}

// Puts an observer in place of the weighing the confirms start, for one scope.
class Observa {
 public:
  Observa(TF_Recepcao_Produto_Detalhe& d, std::function<void(QObject*)> fn) : d_(d) {
    d_.ConfirmacaoPesagem = std::move(fn);
  }
  ~Observa() { d_.ConfirmacaoPesagem = nullptr; }
  Observa(const Observa&) = delete;
  Observa& operator=(const Observa&) = delete;

 private:
  TF_Recepcao_Produto_Detalhe& d_;
};

// -- The window -----------------------------------------------------------------------------------

class DetalheBalanca : public ReceptionFixture {
 public:
  void SetUp() override {
    if (const char* t = std::getenv("TMPDIR")) tmp_ = t, tinhaTmp_ = true;
    ReceptionFixture::SetUp();
    setenv("TMPDIR", folder.path().toUtf8().constData(), 1);
    forms::SetWorkingFolder(folder.path().toStdString() + "/");
    ServicosRecepcao().Detalhe = DetalheRecepcaoPadrao;
    pty_ = std::make_unique<sim::PtyPair>(folder.path().toStdString(), "balancaA", "balancaB");
    devices::SetConfigPath(folder.path().toStdString() + "/devices.ini");
    std::ofstream(folder.path().toStdString() + "/devices.ini")
        << "[SerialPorts]\nCOM4=" << pty_->A() << "\n";
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (10, 1010, "
        "'Picanha')",
        "INSERT INTO VESKA_VEN.CATEGORIA_RECEPCAO_PRODUTO (ID_CATEGORIA_RECEPCAO_PRODUTO, CODIGO_CATEGORIA, "
        "DESCRICAO, CLASSIFICAR_POR_FAIXA_PESO) VALUES (1, 7, 'Por faixa', 1)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
  }
  void TearDown() override {
    ReceptionFixture::TearDown();
    devices::SetConfigPath("");
    forms::SetWorkingFolder("");
    if (tinhaTmp_)
      setenv("TMPDIR", tmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  // Opens reception `id` for change from the list and runs `fn` on the window while it is up.
  void Altera(TF_Recepcao_Produto& lista, int id,
              const std::function<void(TF_Recepcao_Produto_Detalhe&)>& fn) {
    ASSERT_TRUE(lista.MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{id})));
    forms::ScopedModalHook<TF_Recepcao_Produto_Detalhe> hook([&](TF_Recepcao_Produto_Detalhe& d) {
      fn(d);
      d.Cancela();
      d.MainTable->Cancel();
      d.SetModalResult(forms::mrCancel);
    });
    lista.B_AlteraClick();
    EXPECT_EQ(hook.Count(), 1);
  }

  // The list showing purchase receptions (type C).
  std::unique_ptr<TF_Recepcao_Produto> ListaCompra() {
    auto w = Lista();
    w->SetTipoRecepcaoItemIndex(recepcao::TipoPorCodigo("C")->posicao);
    return w;
  }
  // A serial scale on COM4 (the pseudo-terminal's other end is the simulator's).
  static TParametrizacaoPeriferico Serial(const char* balanca, const char* rotina) {
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.balancaComunicacao = "S";
    p.PortaComunicacao = "COM4";
    p.BitsSegundos = 9600;
    p.Balanca = balanca;
    p.TipoRotinaBalanca = rotina;
    p.CaracterInicio = 2;
    p.CaracterFim = 13;
    p.NumeroDecimais = 3;
    p.CaracterEstab = " ";
    p.UtilizaEstabilizacaoBalanca = 1;
    p.QuantidadeVerificacaoPeso = 2;
    // Generic routine and DIGITRON: stability, then the weight.
    p.PosicoesInicioEstab = 2;
    p.PosicoesInicioPeso = 3;
    p.TamanhoString = 7;
    return p;
  }
  // Arms the window for a weighing of product 1010 in mode "Balança" with the focus on the weight.
  static void Prepara(TF_Recepcao_Produto_Detalhe& d, const TParametrizacaoPeriferico& p) {
    d.SetFormaEntradaIndice(1);
    d.parametroPeriferico = p;
    if (p.TipoRotinaBalanca == "G") d.ConfiguraObjetoBalanca();
    d.ConfiguraBalanca();
    d.ConfiguraFormaEntrada();
    d.edProduto->setText(QStringLiteral("1010"));
    d.SetActiveControl(d.edPeso);
  }
  // Writes raw text through the simulator one byte at a time, the event loop running between.
  static void PorByte(sim::ScaleSim& s, const std::string& texto) {
    for (char c : texto) {
      s.SendRaw(std::string(1, c));
      QTest::qWait(1);
    }
  }

  std::unique_ptr<sim::PtyPair> pty_;

 private:
  std::string tmp_;
  bool tinhaTmp_ = false;
};

// The frames of the simulator for each routine: TOLEDO reads its six weight digits from four
// after the start character, so its frames carry one more character before the stability.
sim::FrameSpec Formato(const std::string& balanca) {
  sim::FrameSpec f;
  f.Start = balanca == "TOLEDO" ? "\x02"
                                  "A"
                                : "\x02";
  f.Stop = "\r";
  f.StableChar = ' ';
  f.UnstableChar = 'M';
  f.Width = 7;
  f.Decimals = 3;
  return f;
}

TEST_F(DetalheBalanca, WeighingSessionsThroughTheSimulatedScale) {
  struct Caso {
    const char* nome;
    const char* balanca;
    const char* rotina;
    std::vector<sim::Reading> leituras;
    double pesoMinimo;
    bool automatica;
    bool aceita;       // B_Pesagem enabled and the LED on
    int confirmacoes;  // automatic confirms expected (-1: at least one)
    double peso;       // the weight field at the end
  };
  // The last reading, after the empty scale (three settled zeros: a window weighs nothing before).
  const Caso casos[] = {
      {"toledo estável", "TOLEDO", "F", {{12.5, true}}, 0, false, true, 0, 12.5},
      {"toledo instável", "TOLEDO", "F", {{12.5, false}}, 0, false, false, 0, 12.5},
      {"digitron estável", "DIGITRON", "F", {{3.25, true}}, 0, false, true, 0, 3.25},
      {"digitron no mínimo", "DIGITRON", "F", {{5.0, true}}, 5.0, true, false, 0, 5.0},
      {"toledo automática", "TOLEDO", "F", {{12.5, true}}, 2.0, true, true, -1, 12.5},
      {"genérica estável", "", "G", {{7.5, true}}, 0, false, true, 0, 7.5},
      {"genérica instável", "", "G", {{7.5, false}}, 0, false, false, 0, 7.5},
      {"genérica automática", "", "G", {{7.5, true}}, 1.0, true, true, -1, 7.5},
  };
  Recepcao(1, "C", 0, 0, "B");
  auto w = ListaCompra();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
      int confirmacoes = 0;
      Observa observa(d, [&](QObject* sender) {
        EXPECT_EQ(sender, nullptr);
        ++confirmacoes;
      });
      Prepara(d, Serial(c.balanca, c.rotina));
      ASSERT_TRUE(d.ComPortBalanca.Connected());
      d.peso_minimo = c.pesoMinimo;
      d.cbPesoAutomatico->setChecked(c.automatica);
      sim::ScaleSim balanca(Formato(c.balanca));
      balanca.Sequence = {{0, true}, {0, true}, {0, true}};
      balanca.Sequence.insert(balanca.Sequence.end(), c.leituras.begin(), c.leituras.end());
      balanca.IntervalMs = 5;
      balanca.ByteIntervalMs = 1;
      balanca.StartSerial(pty_->B());
      // The last reading repeats: an accepted one is accepted within a few frames; a refused one
      // stays refused however often it comes.
      if (c.aceita) {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return d.B_Pesagem->isEnabled() && d.PesoDigitado() == c.peso; }, 30000));
        if (c.confirmacoes != 0) {
          ASSERT_TRUE(QTest::qWaitFor([&] { return confirmacoes > 0; }, 30000));
        }
      } else {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return balanca.FramesSent() >= 12 && d.PesoDigitado() == c.peso; }, 30000));
        QTest::qWait(100);
      }
      EXPECT_EQ(d.B_Pesagem->isEnabled(), c.aceita);
      EXPECT_EQ(d.LedProdutoLigado(), c.aceita);
      if (c.confirmacoes < 0) {
        EXPECT_GE(confirmacoes, 1);
      } else {
        EXPECT_EQ(confirmacoes, c.confirmacoes);
      }
      if (c.pesoMinimo > 0 && !c.aceita) {
        EXPECT_TRUE(d.NovaPesagem) << "a reading at the minimum is an empty scale";
      }
      balanca.Stop();
    });
  }
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

// TOLEDO frame of a weight in grams with its stability character.
std::string Toledo(int gramas, char estab) {
  char peso[16];
  std::snprintf(peso, sizeof peso, "%06d", gramas);
  return std::string(
             "\x02"
             "A") +
         estab + "0" + peso + "\r";
}

TEST_F(DetalheBalanca, StableWeightRuleOfTheFixedModels) {
  struct Quadro {
    int gramas;
    char estab;
    bool aceito;  // B_Pesagem enabled after this frame
  };
  struct Caso {
    const char* nome;
    int utilizaEstabilizacao, verificacoes;
    std::vector<Quadro> quadros;
  };
  const Caso casos[] = {
      // The station's count is raised to two: one settled frame (a digit changed on the line) is
      // never a weight.
      {"sem verificações: ainda duas leituras iguais depois da primeira",
       1,
       0,
       {{0, ' ', false},
        {0, ' ', false},
        {0, ' ', false},
        {5000, ' ', false},
        {5000, ' ', false},
        {5000, ' ', true}}},
      {"um quadro estável com um dígito trocado não é o peso",
       1,
       1,
       {{0, ' ', false},
        {0, ' ', false},
        {0, ' ', false},
        {9800, ' ', false},
        {8800, ' ', false},
        {8800, ' ', false},
        {8800, ' ', true}}},
      {"estabilidade que nunca confere",
       1,
       1,
       {{0, ' ', false},
        {0, ' ', false},
        {0, ' ', false},
        {5000, 'M', false},
        {5000, 'M', false},
        {5000, 'M', false}}},
      {"sem estabilidade: as repetições contam",
       0,
       2,
       {{0, ' ', false},
        {0, ' ', false},
        {0, ' ', false},
        {5000, 'M', false},
        {5000, 'M', false},
        {5000, 'M', true}}},
      {"um peso que muda recomeça a contagem",
       1,
       2,
       {{0, ' ', false},
        {0, ' ', false},
        {0, ' ', false},
        {5000, ' ', false},
        {5000, ' ', false},
        {6000, ' ', false},
        {6000, ' ', false},
        {6000, ' ', true}}},
      {"sem balança vazia antes, nada é aceito", 1, 0, {{5000, ' ', false}, {5000, ' ', false}}},
      {"uma leitura vazia só não esvazia a balança",
       1,
       0,
       {{0, ' ', false}, {0, ' ', false}, {5000, ' ', false}, {0, ' ', false}, {5000, ' ', false}}},
  };
  Recepcao(1, "C", 0, 0, "B");
  auto w = ListaCompra();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.nome);
      TParametrizacaoPeriferico p = Serial("TOLEDO", "F");
      p.UtilizaEstabilizacaoBalanca = c.utilizaEstabilizacao;
      p.QuantidadeVerificacaoPeso = c.verificacoes;
      Prepara(d, p);
      d.NovaPesagem = false;
      for (size_t i = 0; i < c.quadros.size(); ++i) {
        SCOPED_TRACE(i);
        d.LeituraFixa(Toledo(c.quadros[i].gramas, c.quadros[i].estab));
        EXPECT_DOUBLE_EQ(d.PesoDigitado(), c.quadros[i].gramas / 1000.0);
        EXPECT_EQ(d.B_Pesagem->isEnabled(), c.quadros[i].aceito);
        EXPECT_EQ(d.LedProdutoLigado(), c.quadros[i].aceito);
      }
    }
    // Without the focus on the weight nothing is read: the field shows minus the tare.
    d.edtTara->setText(QStringLiteral("0,5"));
    d.SetActiveControl(d.edtTara);
    const int contador = d.contadorPesagens;
    d.LeituraFixa(Toledo(7000, ' '));
    EXPECT_DOUBLE_EQ(d.PesoDigitado(), -0.5);
    EXPECT_EQ(d.contadorPesagens, contador);
    // With it, the net weight.
    d.SetActiveControl(d.edPeso);
    d.LeituraFixa(Toledo(7000, ' '));
    EXPECT_DOUBLE_EQ(d.PesoDigitado(), 6.5);
  });
}

TEST_F(DetalheBalanca, CorruptAndTruncatedFramesChangeNothingAndTheStreamRecovers) {
  struct Caso {
    const char* balanca;
    std::string vazio;               // an empty scale
    std::string bom;                 // 12.500 kg, stable
    std::vector<std::string> ruins;  // each one ignored
  };
  const Caso casos[] = {
      {"TOLEDO",
       "\x02"
       "A 0000000\r",
       "\x02"
       "A 0012500\r",
       {"\x02"
        "A 00125\r",
        "\x02"
        "A\r",
        "A 0012500\r"}},
      {"DIGITRON",
       "\x02"
       " 0000000\r",
       "\x02"
       " 0012500\r",
       {"\x02"
        " 00\r",
        "\x02"
        "\r"}},
      {"LIDER",
       "\x02"
       "0000000 \r",
       "\x02"
       "0012500 \r",
       {"\x02"
        "\r",
        "\x02"
        "001x500 \r"}},
  };
  Recepcao(1, "C", 0, 0, "B");
  auto w = ListaCompra();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.balanca);
    Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
      TParametrizacaoPeriferico p = Serial(c.balanca, "F");
      p.QuantidadeVerificacaoPeso = 1;
      p.CaracterFim = 13;
      Prepara(d, p);
      // Frames handed to the window are counted, so that the good ones are known to be handled
      // before the bad ones come (however slow the machine).
      // (The list keeps one detail window: its own handler is put back after each case.)
      int quadros = 0;
      struct Contador {
        devices::TComDataPacket& pacote;
        const std::function<void(const std::string&)> entrega;
        ~Contador() { pacote.OnPacket = entrega; }
      } contador{d.ComDataPacketBalanca, d.ComDataPacketBalanca.OnPacket};
      d.ComDataPacketBalanca.OnPacket = [&](const std::string& s) {
        ++quadros;
        contador.entrega(s);
      };
      sim::ScaleSim balanca;
      balanca.Sequence.clear();
      balanca.StartSerial(pty_->B());
      for (int i = 0; i < 3; ++i) PorByte(balanca, c.vazio);
      for (int i = 0; i < 3; ++i) PorByte(balanca, c.bom);
      ASSERT_TRUE(QTest::qWaitFor([&] { return d.B_Pesagem->isEnabled() && quadros >= 6; }, 30000));
      EXPECT_DOUBLE_EQ(d.PesoDigitado(), 12.5);
      for (const std::string& ruim : c.ruins) {
        SCOPED_TRACE(ruim);
        const int contador = d.contadorPesagens;
        const int antes = quadros;
        PorByte(balanca, ruim);
        // A frame with its start character reaches the window; one without is dropped by the
        // splitter and leaves nothing to wait for.
        if (ruim[0] == '\x02')
          ASSERT_TRUE(QTest::qWaitFor([&] { return quadros > antes; }, 30000));
        else
          QTest::qWait(20);
        // A frame cut short, without a complete value or with an unreadable weight is no reading
        // (never an empty scale).
        EXPECT_DOUBLE_EQ(d.PesoDigitado(), 12.5) << "an invalid frame is ignored";
        EXPECT_EQ(d.contadorPesagens, contador);
        EXPECT_TRUE(d.B_Pesagem->isEnabled());
      }
      PorByte(balanca, c.vazio);
      for (int i = 0; i < 3; ++i) PorByte(balanca, c.bom);
      ASSERT_TRUE(
          QTest::qWaitFor([&] { return d.B_Pesagem->isEnabled() && d.PesoDigitado() == 12.5; }, 30000));
      balanca.Stop();
    });
  }
}

TEST_F(DetalheBalanca, WeightRequestProtocolAndItsWait) {
  Recepcao(1, "C", 0, 0, "B");
  auto w = ListaCompra();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    TParametrizacaoPeriferico p = Serial("TOLEDO", "F");
    p.protocoloBalancaPrix = 1;
    p.ComandoLeituraPrix = 'P';
    p.QuantidadeVerificacaoPeso = 0;
    std::vector<QObject*> remetentes;
    Observa observa(d, [&](QObject* sender) { remetentes.push_back(sender); });
    Prepara(d, p);
    EXPECT_EQ(d.lblPeso->text().toStdString(), "Aguardando Pesagem...");
    EXPECT_FALSE(d.cbPesoAutomatico->isEnabled()) << "no automatic weighing with the request protocol";
    EXPECT_TRUE(d.B_Pesagem->isEnabled());
    sim::ScaleSim balanca(Formato("TOLEDO"));
    balanca.Sequence = {{8.0, true}};
    balanca.RequestChar = 'P';
    balanca.ByteIntervalMs = 1;
    balanca.StartSerial(pty_->B());
    QTest::qWait(100);
    EXPECT_EQ(balanca.FramesSent(), 0) << "the scale only answers requests";
    // The confirm asks for a weight; the scale's answer confirms with the splitter as sender.
    d.SolicitaPesagem();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !remetentes.empty(); }, 30000));
    EXPECT_EQ(balanca.FramesSent(), 1);
    EXPECT_EQ(remetentes[0], &d.ComDataPacketBalanca);
    EXPECT_DOUBLE_EQ(d.PesoDigitado(), 8.0);
    // After the weighing the window waits without blocking: an answer that arrives meanwhile
    // is dropped, then the button comes back.
    d.AguardaPesagem();
    EXPECT_TRUE(d.PesagemEmCurso());
    EXPECT_FALSE(d.B_Pesagem->isEnabled());
    d.SolicitaPesagem();
    ASSERT_TRUE(QTest::qWaitFor([&] { return balanca.FramesSent() == 2; }, 30000));
    QTest::qWait(100);
    EXPECT_EQ(remetentes.size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.B_Pesagem->isEnabled(); },
                                TF_Recepcao_Produto_Detalhe::kEsperaPesagemMs + 30000));
    EXPECT_EQ(d.lblPeso->text().toStdString(), "Aguardando Pesagem...");
    EXPECT_FALSE(d.PesagemEmCurso());
    d.SolicitaPesagem();
    ASSERT_TRUE(QTest::qWaitFor([&] { return remetentes.size() == 2; }, 30000));
    balanca.Stop();
  });
}

TEST_F(DetalheBalanca, AFrameDuringAWeighingIsDroppedAndThePortReopensAfterAClose) {
  Recepcao(1, "C", 0, 0, "B");
  auto w = ListaCompra();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    Prepara(d, Serial("TOLEDO", "F"));
    d.cbPesoAutomatico->setChecked(true);
    d.peso_minimo = 1;
    int dentro = 0, maximo = 0, confirmacoes = 0;
    Observa observa(d, [&](QObject*) {
      // A weighing that shows a message: the event loop runs while the scale keeps sending.
      ++confirmacoes;
      maximo = std::max(maximo, ++dentro);
      QTest::qWait(150);
      d.NovaPesagem = false;  // as the confirm does once the box is weighed
      --dentro;
    });
    sim::ScaleSim balanca(Formato("TOLEDO"));
    balanca.Sequence = {{0, true}, {0, true}, {0, true}, {9.0, true}};
    balanca.IntervalMs = 2;
    balanca.ByteIntervalMs = 1;
    balanca.StartSerial(pty_->B());
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmacoes >= 1 && balanca.FramesSent() > 20; }, 30000));
    QTest::qWait(100);
    EXPECT_EQ(maximo, 1) << "no weighing inside another";
    EXPECT_EQ(confirmacoes, 1) << "the next box needs an empty scale first";
    balanca.Stop();

    // Closed (as when the window closes) and armed again: the same device opens a second time.
    d.FechaPortaBalanca();
    EXPECT_FALSE(d.ComPortBalanca.Connected());
    EXPECT_FALSE(d.pesagemAtiva);
    d.AtivaPesagem();
    EXPECT_TRUE(d.ComPortBalanca.Connected());
    // Open but silent until its first frame.
    EXPECT_EQ(d.LedProduto->toolTip().toStdString(), "Balança Desativada.");
    sim::ScaleSim outra(Formato("TOLEDO"));
    outra.Sequence = {{0, true}, {0, true}, {0, true}, {4.0, true}};  // emptied, then the next box
    outra.IntervalMs = 2;
    outra.ByteIntervalMs = 1;
    outra.StartSerial(pty_->B());
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmacoes == 2; }, 30000));
    EXPECT_DOUBLE_EQ(d.PesoDigitado(), 4.0);
    EXPECT_EQ(d.LedProduto->toolTip().toStdString(), "Balança Ativada.");
    outra.Stop();

    // A port that cannot open is raised with its name, and weighing is not armed.
    d.FechaPortaBalanca();
    d.ComPortBalanca.SetPort("COM9");
    try {
      d.AtivaPesagem();
      ADD_FAILURE() << "no error";
    } catch (const forms::Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Não foi possível abrir a porta de comunicação: COM9");
    }
    EXPECT_FALSE(d.pesagemAtiva);
  });
}

TEST_F(DetalheBalanca, NetworkScaleThroughTheGenericRoutine) {
  Recepcao(1, "C", 0, 0, "B");
  auto w = ListaCompra();
  sim::FrameSpec spec;
  spec.Start = "\x02";
  spec.Stop = std::string(17, ' ');  // 25-character frames after the start character
  spec.Width = 6;
  sim::ScaleSim balanca(spec);
  // The scale sends before the window connects: empty readings come round again.
  balanca.Sequence.assign(5, sim::Reading{0, true});
  balanca.Sequence.insert(balanca.Sequence.end(), 30, sim::Reading{2.5, true});
  balanca.Repeat = true;
  balanca.IntervalMs = 5;
  const int porta = balanca.StartTcp();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.balancaComunicacao = "I";
    p.balancaIP = "127.0.0.1";
    p.balancaIpPorta = porta;
    p.TipoRotinaBalanca = "G";
    p.CaracterInicio = 2;
    p.PosicoesInicioEstab = 1;
    p.CaracterEstab = " ";
    p.PosicoesInicioPeso = 2;
    p.TamanhoString = 6;
    p.NumeroDecimais = 3;
    p.UtilizaEstabilizacaoBalanca = 1;
    Prepara(d, p);
    EXPECT_TRUE(d.ssClientBalanca.Active());
    // The scale's readings come round again (empty ones among them): the window is checked as it
    // shows a weighing, whenever that is.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return d.B_Pesagem->isEnabled() && d.PesoDigitado() == 2.5 && d.LedProdutoLigado() &&
                 d.lblPeso->text() == "2,500";
        },
        30000))
        << d.PesoDigitado() << " " << d.lblPeso->text().toStdString();
    // Socket errors raise nothing: the scale goes away, the hint says so.
    balanca.DropClients();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.ssClientBalanca.Active(); }, 30000));
    d.AtualizaStatusBalanca();
    EXPECT_EQ(d.LedProduto->toolTip().toStdString(), "Balança Desativada.");
  });
  balanca.Stop();
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

// Station BALANCA01 with two scale items: "Plataforma" on COM4 (its default) and "Piso" on COM5.
void DuasBalancasNaEstacao(erp::TestDatabase& erp) {
  setenv("ClientName", "BALANCA01", 1);
  static const char* const script[] = {
      "INSERT INTO VESKA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (5, 'digitron', 'F')",
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, PORTA, "
      "BITS_SEGUNDOS, "
      "INICIO_STRING, FIM_STRING, NUMERO_DECIMAIS, POSICOES_ESTAB, POSICOES_PESO, TAMANHO_STRING, "
      "UTILIZA_ESTABILIZACAO_BALANCA, QUANTIDADE_VERIFICACAO_PESO) "
      "VALUES (1, 'BALANCA01', 1, 'COM4', 9600, 2, 13, 3, 2, 3, 7, 0, 2)",
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
      "ID_BALANCA, "
      "PADRAO, DESCRICAO_BALANCA, COMUNICACAO, PORTA) VALUES (10, 1, 5, 1, 'Plataforma', 'S', 'COM4')",
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
      "ID_BALANCA, "
      "PADRAO, DESCRICAO_BALANCA, COMUNICACAO, PORTA) VALUES (11, 1, 5, 0, 'Piso', 'S', 'COM5')",
  };
  for (const char* sql : script) erp->Execute(sql);
}

TEST_F(DetalheBalanca, TheStationsScaleIsSetUpWhenShownAndClosedWithTheWindow) {
  DuasBalancasNaEstacao(*erp);
  Recepcao(1, "C", 0, 0, "B");
  auto w = ListaCompra();
  TF_Recepcao_Produto_Detalhe* janela = nullptr;
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    janela = &d;
    EXPECT_EQ(d.lblBalancaSelecionada->text().toStdString(), "Plataforma");
    EXPECT_EQ(d.parametroPeriferico.Balanca, "DIGITRON");
    EXPECT_TRUE(d.ComPortBalanca.Connected());
    EXPECT_EQ(d.ComDataPacketBalanca.StartString, "\x02");
    EXPECT_EQ(d.ComDataPacketBalanca.StopString, "\r");
    EXPECT_TRUE(d.GroupBoxPesagem->isVisibleTo(&d)) << "mode Balança";
    EXPECT_FALSE(d.SpinGancheira->isEnabled()) << "hook rack not ticked";
    int confirmacoes = 0;
    Observa observa(d, [&](QObject*) { ++confirmacoes; });
    d.edProduto->setText(QStringLiteral("1010"));
    d.SetActiveControl(d.edPeso);
    sim::ScaleSim balanca(Formato("DIGITRON"));
    // No stability character: repeated readings count (the empty scale too).
    balanca.Sequence = {{0, false}, {0, false}, {0, false}, {6.75, false}};
    balanca.IntervalMs = 5;
    balanca.ByteIntervalMs = 1;
    balanca.StartSerial(pty_->B());
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.B_Pesagem->isEnabled(); }, 30000));
    EXPECT_DOUBLE_EQ(d.PesoDigitado(), 6.75);
    EXPECT_EQ(confirmacoes, 0) << "automatic weighing is the employee's switch";
    balanca.Stop();
    // The chooser cancelled: the window stays.
    {
      forms::ScopedModalHook<TF_SelecionarBalanca> seletor(
          [](TF_SelecionarBalanca& s) { s.spCancelarClick(); });
      d.SpeedButton2Click();
      EXPECT_EQ(seletor.Count(), 1);
      EXPECT_EQ(d.ModalResult(), 0);
    }
  });
  ASSERT_NE(janela, nullptr);
  EXPECT_FALSE(janela->ComPortBalanca.Connected()) << "closed with the window";
  EXPECT_FALSE(janela->pesagemAtiva);

  // A scale chosen: the window says the settings apply and closes itself (nothing was edited, so
  // nothing is asked about saving).
  dialogs.Expect(forms::mtInformation, "Aplicando configurações! ", forms::mrOk);
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    forms::ScopedModalHook<TF_SelecionarBalanca> seletor([](TF_SelecionarBalanca& s) {
      s.cmbBalanca->setCurrentIndex(1);
      s.spSelecionarClick();
    });
    d.SpeedButton2Click();
    EXPECT_EQ(seletor.Count(), 1);
    EXPECT_EQ(d.ModalResult(), forms::mrCancel);
  });
  EXPECT_TRUE(dialogs.VerifyAllShown());
  unsetenv("ClientName");
}

// The scale chooser opened by the detail window's "Balança" button, in both windows' real modal
// loops: its cancel button and Escape leave the detail window as it was; a scale chosen in its list
// and confirmed is told to apply and closes the detail window, which opens again with it.
TEST_F(DetalheBalanca, ScaleChooserClosesByItsButtonsAndEscapeAndItsChoiceApplies) {
  DuasBalancasNaEstacao(*erp);
  // Both items' ports reach the simulator's line.
  std::ofstream(folder.path().toStdString() + "/devices.ini")
      << "[SerialPorts]\nCOM4=" << pty_->A() << "\nCOM5=" << pty_->A() << "\n";
  Recepcao(1, "C", 0, 0, "B");
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  auto w = ListaCompra();
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(int64_t{1})));
  struct Caso {
    const char* nome;
    std::function<void(TF_SelecionarBalanca&)> fecha;
    bool escolhe;
  };
  const Caso casos[] = {
      {"Cancelar", [](TF_SelecionarBalanca& s) { kbtest::Click(s.spCancelar); }, false},
      {"Escape", [](TF_SelecionarBalanca& s) { kbtest::Key(s, Qt::Key_Escape); }, false},
      {"Selecionar",
       [](TF_SelecionarBalanca& s) {
         QTest::mouseClick(s.cmbBalanca, Qt::LeftButton);
         QTest::keyClick(s.cmbBalanca, Qt::Key_Down);
         EXPECT_EQ(s.cmbBalanca->currentText().toStdString(), "Piso");
         kbtest::Click(s.spSelecionar);
       },
       true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    NoDetalheReal<TF_Recepcao_Produto_Detalhe>(*w, [&](TF_Recepcao_Produto_Detalhe& d) {
      EXPECT_EQ(d.lblBalancaSelecionada->text().toStdString(), "Plataforma");
      {
        kbtest::NextModal<TF_SelecionarBalanca> seletor([&](TF_SelecionarBalanca& s) {
          EXPECT_EQ(s.cmbBalanca->count(), 2);
          c.fecha(s);
        });
        std::optional<kbtest::NextModal<QMessageBox>> aviso;
        if (c.escolhe)
          aviso.emplace([](QMessageBox& m) {
            EXPECT_EQ(m.text().toStdString(), "Aplicando configurações! ");
            kbtest::Click(kbtest::ButtonWithText(m, "OK"));
          });
        kbtest::Click(d, "SpeedButton2");
      }
      EXPECT_EQ(d.isVisible(), !c.escolhe);
    });
  }
  NoDetalheReal<TF_Recepcao_Produto_Detalhe>(*w, [&](TF_Recepcao_Produto_Detalhe& d) {
    EXPECT_EQ(d.lblBalancaSelecionada->text().toStdString(), "Piso");
  });
  forms::SetDialogPresenter(anterior);
  unsetenv("ClientName");
}

// -- Entry modes ------------------------------------------------------------------------------------

// Whether the caption above a weighing edit is shown.
bool RotuloVisivel(TF_Recepcao_Produto_Detalhe& d, QLineEdit* e) {
  auto* grade = qobject_cast<QGridLayout*>(e->parentWidget()->layout());
  int linha = 0, coluna = 0, a = 0, b = 0;
  grade->getItemPosition(grade->indexOf(e), &linha, &coluna, &a, &b);
  return grade->itemAtPosition(linha - 1, coluna)->widget()->isVisibleTo(&d);
}

TEST_F(DetalheBalanca, EntryModesFollowTheTable) {
  struct Caso {
    int indice;
    bool pesagem, produto, automatica, gancheira, pesoEditavel, tara, caixa, importacao, contador;
  };
  const Caso casos[] = {
      // idx  pesag  prod   auto   ganch  edita  tara   caixa  import cont
      {0, false, false, false, false, false, true, true, false, true},
      {1, true, true, true, true, false, true, false, false, false},  // not a shipping list: no box number
      {2, true, true, false, true, true, false, true, false, false},
      {3, true, true, false, true, false, true, false, false, false},
      {4, false, false, false, false, false, true, true, true, false},
  };
  (*erp)->Execute("UPDATE VESKA_RH.FUNCIONARIO SET PESO_MANUAL = 1 WHERE USERNAME = 'OPERADOR'");
  Recepcao(1, "C", 0, 0, "B");
  auto w = ListaCompra();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    w->vLoginConectou = true;  // released by the list's login for this change
    d.cbGancheira->setChecked(true);
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.indice);
      d.edProduto->setText(QStringLiteral("1010"));
      d.codigoPesagemAntigo = 1010;
      d.rgFormaEntradaItens[static_cast<size_t>(c.indice)]->setChecked(true);
      d.rgFormaEntradaSeleciona(recepcao::FormasEntrada()[static_cast<size_t>(c.indice)].codigo);
      auto vis = [&](QWidget* x) { return x->isVisibleTo(&d); };
      EXPECT_EQ(d.FormaEntradaIndice(), c.indice);
      EXPECT_EQ(w->MainTable.FieldByName("Forma Entrada").AsString(),
                std::string(1, recepcao::FormasEntrada()[static_cast<size_t>(c.indice)].codigo));
      EXPECT_EQ(vis(d.GroupBoxPesagem), c.pesagem);
      EXPECT_EQ(vis(d.GroupBoxPesagem) && d.GroupBoxPesagem->isEnabled(), c.pesagem);
      if (c.pesagem) {
        EXPECT_EQ(vis(d.pnlProduto), c.produto);
        EXPECT_EQ(vis(d.edtTara), c.tara);
        EXPECT_EQ(RotuloVisivel(d, d.edtTara), c.tara) << "the caption goes with its field";
        EXPECT_EQ(RotuloVisivel(d, d.edtNumeroCaixa), c.caixa);
        EXPECT_EQ(vis(d.edtNumeroCaixa), c.caixa);
        EXPECT_EQ(forms::IsReadOnly(d.edPeso), !c.pesoEditavel);
        EXPECT_EQ(d.PesoDigitado(), 0);
      }
      EXPECT_EQ(d.cbPesoAutomatico->isEnabled(), c.automatica);
      EXPECT_EQ(d.cbGancheira->isEnabled(), c.gancheira);
      EXPECT_EQ(d.SpinGancheira->isEnabled(), c.gancheira) << "as the hook rack is ticked";
      EXPECT_EQ(vis(d.pnlImportacaoProdutosArmazenagem), c.importacao);
      EXPECT_EQ(vis(d.pnlContador), c.contador);
      EXPECT_EQ(d.vLoginManual, c.indice == 2);
      EXPECT_FALSE(d.LedProdutoLigado());
      EXPECT_EQ(d.codigoPesagemAntigo, 0) << "the next product entry recomputes its tare";
      EXPECT_EQ(d.edProduto->text().isEmpty(), c.indice == 3) << "standard weight clears the product";
      if (c.indice == 0 || c.indice == 4) d.cbGancheira->setChecked(true);
    }
  });
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

TEST_F(DetalheBalanca, ManualReleaseAsksTheLoginAndTheRight) {
  // pesoManual: the operator's own switch; usuario: who releases (empty: the operator).
  struct Caso {
    const char* nome;
    int pesoManual;
    const char* usuario;
    bool cancela;
    bool liberado;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"com o direito", 1, "", false, true, nullptr},
      {"sem o direito", 0, "", false, false, "Usuário sem permissão para esta Operação! "},
      {"login cancelado", 1, "", true, false, nullptr},
      {"liberado pelo supervisor", 0, "SUPERVISOR", false, true, nullptr},
      {"supervisor sem o direito", 1, "EXPEDICAO", false, false,
       "Usuário sem permissão para esta Operação! "},
  };
  erp::CreateUser(erp->Session(), "EXPEDICAO", kSenhaSupervisor);
  (*erp)->Execute(
      "INSERT INTO VESKA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, USERNAME, PESO_MANUAL) "
      "VALUES (3, 'EXPEDICAO', 0)");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    (*erp)->Execute("UPDATE VESKA_RH.FUNCIONARIO SET PESO_MANUAL = " + std::to_string(c.pesoManual) +
                    " WHERE USERNAME = 'OPERADOR'");
    // A row whose user name only matches as a pattern grants nothing to OPERADOR.
    (*erp)->Execute("DELETE FROM VESKA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 9");
    (*erp)->Execute(
        "INSERT INTO VESKA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, USERNAME, PESO_MANUAL) "
        "VALUES (9, 'OPERADOR%', 1)");
    (*erp)->Execute("DELETE FROM VESKA_VEN.RECEPCAO_PRODUTO");
    Recepcao(1, "C", 0, 0, "B");
    auto w = ListaCompra();
    if (c.mensagem) dialogs.Expect(forms::mtError, c.mensagem, forms::mrOk);
    forms::ScopedModalHook<TF_Login> login([&](TF_Login& l) {
      EXPECT_TRUE(l.Edit1->isEnabled()) << "any user with the right may release";
      l.FormShow();
      l.FormActivate();
      if (c.cancela) {
        l.B_CancelClick();
        return;
      }
      if (*c.usuario) l.Edit1->setText(QString::fromUtf8(c.usuario));
      l.Edit2->setText(
          QString::fromStdString(*c.usuario ? kSenhaSupervisor : erp::TestDatabase::UserPassword()));
      l.B_OkClick();
    });
    Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
      d.rgFormaEntradaItens[2]->setChecked(true);
      d.rgFormaEntradaSeleciona('M');
      EXPECT_EQ(d.vLoginManual, c.liberado);
      EXPECT_EQ(d.FormaEntradaIndice(), c.liberado ? 2 : 0);
      EXPECT_EQ(d.GroupBoxPesagem->isVisibleTo(&d), c.liberado);
      if (c.liberado) {
        EXPECT_FALSE(forms::IsReadOnly(d.edPeso));
        // The weight typed stays the weight of a weight-range category, whatever the scale read.
        d.vPesoBrutoBalanca = 99;
        d.SetPesoDigitado(3.5);
        EXPECT_DOUBLE_EQ(d.PesoFaixaPeso(0.4), 3.5);
        d.rgFormaEntradaItens[1]->setChecked(true);
        d.rgFormaEntradaSeleciona('B');
        EXPECT_FALSE(d.vLoginManual) << "every other mode ends the release";
        EXPECT_DOUBLE_EQ(d.PesoFaixaPeso(0.4), 98.6);
        // The release served that one change: back to manual asks again.
        d.rgFormaEntradaItens[2]->setChecked(true);
        d.rgFormaEntradaSeleciona('M');
        EXPECT_TRUE(d.vLoginManual);
        EXPECT_EQ(login.Count(), 2);
      }
    });
    EXPECT_EQ(login.Count(), c.liberado ? 2 : 1);
    EXPECT_FALSE(w->vLoginConectou);
    EXPECT_TRUE(dialogs.VerifyAllShown());
  }
}

TEST_F(DetalheBalanca, ManualWeightFieldsAndShortcuts) {
  (*erp)->Execute("UPDATE VESKA_RH.FUNCIONARIO SET PESO_MANUAL = 1 WHERE USERNAME = 'OPERADOR'");
  Recepcao(1, "C", 0, 0, "B");
  auto w = ListaCompra();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    w->vLoginConectou = true;
    int confirmacoes = 0;
    Observa observa(d, [&](QObject*) { ++confirmacoes; });
    d.rgFormaEntradaItens[2]->setChecked(true);
    d.rgFormaEntradaSeleciona('M');
    ASSERT_TRUE(d.vLoginManual);
    d.edProduto->setText(QStringLiteral("1010"));
    d.peso_minimo = 2;
    d.Peso1->trigger();  // F6
    ASSERT_EQ(d.ActiveControl(), d.edPeso);
    EXPECT_TRUE(d.NovaPesagem) << "entering the weight arms a new weighing";
    struct Caso {
      const char* texto;
      bool habilitado;
      const char* mostrado;
    };
    const Caso casos[] = {{"1,5", true, "1,500"}, {"0", false, "0,000"}, {"12,345", true, "12,345"}};
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.texto);
      d.pnlPesagemConfirmada->setVisible(true);
      d.NovaPesagem = false;
      d.edPeso->setText(QString::fromUtf8(c.texto));
      EXPECT_EQ(d.B_Pesagem->isEnabled(), c.habilitado);
      EXPECT_EQ(d.LedProdutoLigado(), c.habilitado);
      EXPECT_EQ(d.lblPeso->text().toStdString(), c.mostrado);
      const bool abaixo = d.PesoDigitado() < d.peso_minimo;
      EXPECT_EQ(d.NovaPesagem, abaixo) << "below the minimum the scale counts as emptied";
      EXPECT_EQ(d.pnlPesagemConfirmada->isVisibleTo(&d), !abaixo);
    }
    // The pop-up menu: after the record editor's own items, the toolbar's buttons, then the keys.
    std::vector<std::string> menu;
    for (QAction* a : d.actions()) menu.push_back(a->text().toStdString());
    ASSERT_GE(menu.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(menu.end() - 7, menu.end()),
              (std::vector<std::string>{"Detalhes", "Balança", "Scanner", "Estornar", "Produto", "Peso",
                                        "Confirma"}));
    d.NovaPesagem = true;
    d.Confirma1->trigger();  // F5 on the weight with the button enabled
    EXPECT_EQ(confirmacoes, 1);
    // Leaving a typed weight confirms it (manual mode is not automatic weighing).
    d.edPesoExit();
    EXPECT_EQ(confirmacoes, 2);
    EXPECT_EQ(d.vNovoProdMaterial, 1);

    // Standard weight: Enter on a weight confirms, other keys do not.
    d.rgFormaEntradaItens[3]->setChecked(true);
    d.rgFormaEntradaSeleciona('P');
    EXPECT_TRUE(d.edProduto->text().isEmpty());
    d.SetPesoDigitado(2);
    int tecla = Qt::Key_A;
    d.edPesoKeyDown(tecla, Qt::NoModifier);
    EXPECT_EQ(confirmacoes, 2);
    EXPECT_EQ(d.vNovoProdMaterial, 1);
    tecla = Qt::Key_Return;
    d.edPesoKeyDown(tecla, Qt::NoModifier);
    EXPECT_EQ(confirmacoes, 3);
    EXPECT_EQ(d.vNovoProdMaterial, 0);
    d.edPesoExit();
    EXPECT_EQ(confirmacoes, 3) << "standard weight does not confirm on leaving";
  });
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

TEST_F(DetalheBalanca, ManualOnAClosedReceptionAsksNoLogin) {
  (*erp)->Execute("UPDATE VESKA_RH.FUNCIONARIO SET PESO_MANUAL = 1 WHERE USERNAME = 'OPERADOR'");
  Recepcao(1, "C", 0, 0, "B");
  auto w = ListaCompra();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    // The list row closed meanwhile.
    if (w->MainTable.State() == db::TDataSetState::dsBrowse) w->MainTable.Edit();
    w->MainTable.FieldByName("Data Encerramento").SetAsFloat(forms::Date());
    const bool pesagem = d.GroupBoxPesagem->isVisibleTo(&d);
    d.rgFormaEntradaItens[2]->setChecked(true);
    d.rgFormaEntradaSeleciona('M');  // no login dialog: an unhooked one fails the test
    EXPECT_FALSE(d.vLoginManual);
    EXPECT_EQ(d.FormaEntradaIndice(), 2);
    EXPECT_EQ(d.GroupBoxPesagem->isVisibleTo(&d), pesagem);
  });
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

TEST_F(DetalheBalanca, ManualIsRefusedWithStockControlVersion2) {
  Recepcao(1, "C", 0, 0, "B");
  auto w = ListaCompra();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    w->VERSAO_CONTROLE_ESTOQUE = 2;
    dialogs.Expect(forms::mtError, "Operação não permitida para a Versão 2 de Controle de Estoque!",
                   forms::mrOk);
    d.rgFormaEntradaItens[2]->setChecked(true);
    d.rgFormaEntradaSeleciona('M');
    EXPECT_EQ(d.FormaEntradaIndice(), 1) << "the mode the reception had";
    EXPECT_EQ(w->MainTable.FieldByName("Forma Entrada").AsString(), "B");
    EXPECT_FALSE(d.vLoginManual);
    w->VERSAO_CONTROLE_ESTOQUE = 1;
  });
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

TEST_F(DetalheBalanca, BoxNumberObligationAndWeightRangeCategory) {
  (*erp)->Execute(
      "UPDATE VESKA_RH.FUNCIONARIO SET PESO_MANUAL = 1, OBRIGA_NUMERO_CAIXA_RECEPCAO = 1 "
      "WHERE USERNAME = 'OPERADOR'");
  Recepcao(1, "C", 0, 0, "B");
  (*erp)->Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET ID_CATEGORIA_RECEPCAO_PRODUTO = 1");
  auto w = ListaCompra();
  Altera(*w, 1, [&](TF_Recepcao_Produto_Detalhe& d) {
    EXPECT_TRUE(d.CategoriaPorFaixaPeso(7));
    EXPECT_FALSE(d.CategoriaPorFaixaPeso(8)) << "a missing category";
    EXPECT_EQ(d.edProduto->property("cor").toInt(), 3) << "the product comes from the weight";
    w->vLoginConectou = true;
    d.rgFormaEntradaItens[2]->setChecked(true);
    d.rgFormaEntradaSeleciona('M');
    EXPECT_FALSE(d.edPeso->isEnabled());
    EXPECT_FALSE(d.edPecas->isEnabled());
    d.rgFormaEntradaItens[1]->setChecked(true);
    d.rgFormaEntradaSeleciona('B');
    EXPECT_TRUE(d.edPeso->isEnabled()) << "only manual mode obliges the box number";
  });
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

}  // namespace
