// Scale and reader ports on pseudo-terminal pairs and a network scale on loopback.
#include <QTest>

#include "PeripheralsFixture.h"
#include "PtyPair.h"
#include "ScaleSim.h"
#include "devices/ClientSocket.h"
#include "devices/ComPort.h"
#include "forms/core/IniFile.h"
#include "peripherals/Rotinas.h"
#include "peripherals/U_RotinaBalanca.h"

namespace {

using forms::ScriptedDialogPresenter;

const char* const kAdvertencia = ".:: Advertência ::.";

class PortasTest : public PeripheralsTest {
 protected:
  void SetUp() override {
    PeripheralsTest::SetUp();
    scale_ = std::make_unique<sim::PtyPair>(Folder(), "scaleA", "scaleB");
    other_ = std::make_unique<sim::PtyPair>(Folder(), "otherA", "otherB");
    MapPorts({{"COM3", other_->A()}, {"COM4", scale_->A()}, {"COM6", "/etc/hostname"}});
  }
  // Settings of a scale sending "\x02 001234\r\n": weight field at 3, 6 characters.
  static TParametrizacaoPeriferico Settings(const std::string& porta) {
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacao = porta;
    p.BitsSegundos = 19200;
    p.BitsDados = 7;
    p.BitsParada = 0;
    p.Paridade = ppPar;
    p.PosicoesInicioPeso = 3;
    p.TamanhoString = 6;
    p.CaracterInicio = 2;
    p.id_parametro_balanca_item = db::Variant(7.0);
    return p;
  }
  void Warning(const std::string& text) {
    ScriptedDialogPresenter::Expectation e;
    e.kind = forms::DialogKind::MessageBox;
    e.caption = kAdvertencia;
    e.text = text;
    e.type = forms::mtWarning;
    dialogs_.Expect(e);
  }
  std::unique_ptr<sim::PtyPair> scale_, other_;
};

TEST_F(PortasTest, ScalePortFromSettings) {
  devices::TComPort porta("ComPortBalanca");
  ASSERT_TRUE(ConfiguraPortaBalanca(&porta, Settings("COM4")));
  EXPECT_TRUE(porta.Connected());
  EXPECT_EQ(porta.BaudRate, 19200);
  EXPECT_EQ(porta.DataBits, 7);
  EXPECT_EQ(porta.StopBits, devices::TStopBits::Two) << "stop bits 0";
  EXPECT_EQ(porta.Parity, devices::TParity::Even);

  auto p = Settings("COM4");
  p.BitsSegundos = 7200;
  p.BitsParada = 1.5;
  ASSERT_TRUE(ConfiguraPortaBalanca(&porta, p));
  EXPECT_EQ(porta.BaudRate, 19200) << "an unknown rate leaves the previous one";
  EXPECT_EQ(porta.StopBits, devices::TStopBits::OneAndHalf);

  // Closing stores the settings per component in the temporary folder's PORT.INI.
  FechaPorta(&porta);
  EXPECT_FALSE(porta.Connected());
  forms::TIniFile ini(PastaTemporaria() + "PORT.INI");
  EXPECT_EQ(ini.ReadString("ComPortBalanca", "Port", ""), "COM4");
  EXPECT_EQ(ini.ReadInteger("ComPortBalanca", "BaudRate", 0), 19200);

  // A station without settings reopens the port as it was last used.
  devices::TComPort outra("ComPortBalanca");
  ASSERT_TRUE(ConfiguraPortaBalanca(&outra, TParametrizacaoPeriferico{}));
  EXPECT_EQ(outra.Port(), "COM4");
  EXPECT_EQ(outra.StopBits, devices::TStopBits::OneAndHalf);
  EXPECT_TRUE(dialogs_.VerifyAllShown());
}

TEST_F(PortasTest, ScalePortRefusals) {
  devices::TComPort porta("ComPortBalanca");
  EXPECT_FALSE(ConfiguraPortaBalanca(&porta, Settings(""))) << "empty name: nothing shown";

  Warning("Porta de Comunicação parametrizada \"COM9\" não existe ou está indisponível.");
  EXPECT_FALSE(ConfiguraPortaBalanca(&porta, Settings("COM9")));
  // Names from the database or PORT.INI that are device paths or map to other files never open.
  Warning("Porta de Comunicação parametrizada \"" + scale_->A() + "\" não existe ou está indisponível.");
  EXPECT_FALSE(ConfiguraPortaBalanca(&porta, Settings(scale_->A())));
  Warning("Porta de Comunicação parametrizada \"COM6\" não existe ou está indisponível.");
  EXPECT_FALSE(ConfiguraPortaBalanca(&porta, Settings("COM6")));
  EXPECT_FALSE(porta.Connected());

  QObject outro;
  Warning("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!");
  EXPECT_FALSE(ConfiguraPortaBalanca(&outro, Settings("COM4")));
  Warning("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!");
  EXPECT_FALSE(ConfiguraPortaLeitor(&outro, nullptr, Settings("COM4")));
  auto leitor = Settings("COM4");
  leitor.PortaComunicacaoLeitor = "COM12";
  Warning("Leitor Serial parametrizado \"COM12\" não existe ou está indisponível.");
  EXPECT_FALSE(ConfiguraPortaLeitor(&porta, nullptr, leitor));
  EXPECT_TRUE(dialogs_.VerifyAllShown());
}

TEST_F(PortasTest, ReaderPacketsAreCutByStartAndStopStrings) {
  devices::TComPort porta("ComPortLeitor");
  devices::TComDataPacket pacote("ComDataPacket1");
  std::vector<std::string> lidos;
  pacote.OnPacket = [&](const std::string& s) { lidos.push_back(s); };
  auto p = Settings("COM4");
  p.PortaComunicacaoLeitor = "COM3";
  p.BitsSegundosLeitor = 4800;
  p.StringInicioLeitor = "<";
  p.StringFimLeitor = ">";
  ASSERT_TRUE(ConfiguraPortaLeitor(&porta, &pacote, p));
  EXPECT_EQ(porta.BaudRate, 4800);
  sim::ScaleSim leitor;
  leitor.Sequence.clear();
  leitor.StartSerial(other_->B());
  leitor.SendRaw("lixo<7891234567895><P000123");
  leitor.SendRaw(">");
  ASSERT_TRUE(QTest::qWaitFor([&] { return lidos.size() >= 2; }, 30000));
  EXPECT_EQ(lidos, (std::vector<std::string>{"7891234567895", "P000123"}));
}

TEST_F(PortasTest, DetectionTakesTheFirstPortThatDeliversText) {
  Exec(
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA) VALUES (1, "
      "'X', 1)");
  Exec(
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, PORTA) "
      "VALUES (7, 1, 'COM3')");
  // A slow scale: one byte per millisecond, starting when its port opens, so the first read
  // holds only part of a frame.
  sim::ScaleSim balanca;
  balanca.Sequence = {{1.234, true}};
  balanca.IntervalMs = 0;
  balanca.ByteIntervalMs = 1;
  devices::TComPort porta("ComPortBalanca");
  bool ligada = false;
  porta.OnAfterOpen = [&] {
    if (porta.Port() == "COM4" && !ligada) {
      ligada = true;
      balanca.StartSerial(scale_->B());
    }
  };

  auto p = Settings("COM3");  // the configured port is silent
  p.detectar_porta_serial = 1;
  porta.SetPort("COM3");
  DetectaPortaBalanca(p, porta);
  EXPECT_EQ(porta.Port(), "COM4");
  EXPECT_TRUE(porta.Connected()) << "left open on the port found";
  EXPECT_EQ(Scalar("SELECT PORTA FROM VESKA_PCP.PARAMETRO_BALANCA_ITEM WHERE ID_PARAMETRO_BALANCA_ITEM = 7")
                .AsString(),
            "COM4");

  // The configured port delivering text: nothing written.
  Exec("UPDATE VESKA_PCP.PARAMETRO_BALANCA_ITEM SET PORTA = 'COM4X'");
  p.PortaComunicacao = "COM4";
  porta.SetPort("COM4");
  DetectaPortaBalanca(p, porta);
  EXPECT_EQ(Scalar("SELECT PORTA FROM VESKA_PCP.PARAMETRO_BALANCA_ITEM").AsString(), "COM4X");
  EXPECT_TRUE(dialogs_.VerifyAllShown());
}

TEST_F(PortasTest, DetectionWithEveryPortSilent) {
  auto p = Settings("COM3");
  p.detectar_porta_serial = 1;
  devices::TComPort porta("ComPortBalanca");
  porta.SetPort("COM3");
  dialogs_.Expect(
      forms::mtWarning,
      "Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na Estação de "
      "Trabalho!!",
      forms::mrOk);
  DetectaPortaBalanca(p, porta);
  EXPECT_EQ(porta.Port(), "COM20");
  EXPECT_TRUE(dialogs_.VerifyAllShown());

  p.detectar_porta_serial = 0;
  porta.SetPort("COM3");
  DetectaPortaBalanca(p, porta);  // switched off: nothing at all
  EXPECT_EQ(porta.Port(), "COM3");
}

TEST_F(PortasTest, NetworkScaleFramesDropAndReconnect) {
  sim::FrameSpec spec;
  spec.Start = "\x02";
  spec.Stop = std::string(17, ' ');  // 25-character frames after the start character
  sim::ScaleSim balanca(spec);
  balanca.Sequence = {{2.5, true}};
  balanca.IntervalMs = 5;
  auto p = Settings("");
  p.balancaIP = "127.0.0.1";
  p.balancaIpPorta = balanca.StartTcp();

  devices::TClientSocket socket("ssClientBalanca");
  TBalanca objBalanca;
  objBalanca.CaracterInicioString = 2;
  objBalanca.PosicaoCaracterEstabilizacao = 1;
  objBalanca.CaracterPesoEstavel = " ";
  objBalanca.PosicaoInicioPeso = 2;
  objBalanca.TamanhoPeso = 6;
  objBalanca.CasasDecimaisPeso = 3;
  objBalanca.UtilizaEstabilizacaoBalanca = 1;
  int frames = 0;
  socket.OnRead = [&](devices::TClientSocket& s) {
    const std::string frame = objBalanca.geraStringLeitura(s.ReceiveText());
    if (!frame.empty()) {
      objBalanca.processarString(db::Variant(frame));
      ++frames;
    }
  };
  bool dropped = false;
  socket.OnDisconnect = [&](devices::TClientSocket&) { dropped = true; };
  ConfiguraPortaBalanca(&socket, p);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frames >= 3; }, 30000));
  EXPECT_DOUBLE_EQ(objBalanca.Peso(), 2.5);
  EXPECT_TRUE(objBalanca.PesoEstavel());

  balanca.DropClients();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dropped; }, 30000));
  EXPECT_FALSE(socket.Active());
  balanca.Sequence = {{3.75, true}};
  frames = 0;
  ConfiguraPortaBalanca(&socket, p);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frames >= 3 && objBalanca.Peso() == 3.75; }, 30000));
  FechaPorta(&socket);
  EXPECT_FALSE(socket.Active());
}

}  // namespace
