/*
 * Runs an FTP server as a child python3 process: each start writes the embedded script and a JSON
 * config of the options into a temporary work folder, launches it, and reads its first output
 * line, READY followed by the bound port. The first start passes port 0 so the system picks a free
 * port; restart passes the stored m_port, so the server comes back where clients expect it. Each
 * start logs standard error to its own numbered file, and the counters add up matches over all of
 * them, so they keep counting across restarts.
 */
#include "FtpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace {

// Reads the JSON config named by its first argument and exits once its parent process changes.
// bind retries a hundred times at 50 ms with address reuse, so a restart can take back a port the
// old process just left. With closeAfterGreeting it only sends a 220 line and hangs up on each
// connection. Otherwise pyftpdlib serves the root: listings can be DOS-style and carry the fake
// names, path parts can match case-insensitively, MLSD and MLST can be removed, each RETR logs
// "download started", and throttling slows file data only.
const char* const ServerScript = R"PY(
import json, logging, os, socket, sys, threading, time
cfg = json.load(open(sys.argv[1]))

# Never outlive the test program, even one that crashed.
parent = os.getppid()
def watch_parent():
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)
threading.Thread(target=watch_parent, daemon=True).start()

def bind(port):
    for _ in range(100):
        try:
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind(("127.0.0.1", port))
            s.listen(64)
            return s
        except OSError:
            s.close()
            time.sleep(0.05)
    raise SystemExit("cannot bind port %d" % port)

sock = bind(cfg["port"])
if cfg["closeAfterGreeting"]:
    print("READY %d" % sock.getsockname()[1], flush=True)
    while True:
        conn, _ = sock.accept()
        try:
            conn.sendall(b"220 Hello\r\n")
        finally:
            conn.close()

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

fake = cfg["fakeNames"]

class Listing(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        if cfg["dosListing"]:
            for name in listing:
                try:
                    st = os.stat(os.path.join(basedir, name))
                except OSError:
                    continue
                when = time.strftime("%m-%d-%y  %I:%M%p", time.gmtime(st.st_mtime))
                size = "<DIR>".ljust(14) if os.path.isdir(os.path.join(basedir, name)) else str(st.st_size).rjust(14)
                yield ("%s       %s %s\r\n" % (when, size, name)).encode("utf8")
        else:
            yield from super().format_list(basedir, listing, ignore_err)
        for name in fake:
            yield ("-rw-r--r--   1 owner    group           5 Jan 01  2020 %s\r\n" % name).encode("utf8")

    def ftp2fs(self, ftppath):
        path = super().ftp2fs(ftppath)
        if not cfg["caseInsensitive"] or os.path.exists(path):
            return path
        current = self.root
        for part in os.path.relpath(path, self.root).split(os.sep):
            if not os.path.exists(os.path.join(current, part)) and os.path.isdir(current):
                part = next((n for n in os.listdir(current) if n.lower() == part.lower()), part)
            current = os.path.join(current, part)
        return current

    def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
        yield from super().format_mlsx(basedir, listing, perms, facts, ignore_err)
        for name in fake:
            yield ("type=file;size=5;modify=20200101000000; %s\r\n" % name).encode("utf8")

authorizer = DummyAuthorizer()
authorizer.add_user(cfg["user"], cfg["password"], cfg["root"], perm="elradfmwMT")

class Handler(FTPHandler):
    def ftp_RETR(self, file):
        logging.info("download started")
        return super().ftp_RETR(file)
Handler.authorizer = authorizer
Handler.abstracted_fs = Listing
Handler.banner = "Test server ready."
if not cfg["machineListing"]:
    Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
if cfg["uploadLimit"] > 0 or cfg["downloadLimit"] > 0:
    class Throttled(ThrottledDTPHandler):
        read_limit = cfg["uploadLimit"]
        write_limit = cfg["downloadLimit"]  # the send buffer shrinks with it, to one byte
        def send(self, data):
            if self.file_obj is None:  # listings come at full speed, only files trickle
                return DTPHandler.send(self, data)
            return super().send(data)
    Handler.dtp_handler = Throttled

logging.basicConfig(stream=sys.stderr, level=logging.INFO, format="%(message)s")
server = FTPServer(sock, Handler)
server.max_cons = 0
server.max_cons_per_ip = 0
print("READY %d" % sock.getsockname()[1], flush=True)
server.serve_forever()
)PY";

} // namespace

FtpServer::FtpServer()
    : FtpServer(Options())
{
}

FtpServer::FtpServer(const Options& options)
    : m_options(options)
{
    // Port 0 lets the system choose; the chosen port comes back in the READY line.
    start(0);
}

FtpServer::~FtpServer()
{
    stop();
}

bool FtpServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

void FtpServer::stop()
{
    if (!m_process)
        return;
    // Killed, not asked to quit, so open connections drop at once; m_port is kept for restart().
    m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
}

bool FtpServer::restart(const Options& options)
{
    stop();
    m_options = options;
    // If no start ever succeeded, m_port is still 0 and a fresh free port is used.
    return start(m_port);
}

bool FtpServer::start(int port)
{
    m_error.clear();
    const QString script = m_work.filePath(QStringLiteral("server.py"));
    const QString config = m_work.filePath(QStringLiteral("config.json"));
    {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write(ServerScript) < 0) {
            m_error = QStringLiteral("cannot write ") + script;
            return false;
        }
    }
    QJsonObject cfg;
    cfg[QStringLiteral("port")] = port;
    cfg[QStringLiteral("root")] = QDir(m_root.path()).canonicalPath();
    cfg[QStringLiteral("user")] = user();
    cfg[QStringLiteral("password")] = password();
    cfg[QStringLiteral("machineListing")] = m_options.machineListing;
    cfg[QStringLiteral("dosListing")] = m_options.dosListing;
    cfg[QStringLiteral("fakeNames")] = QJsonArray::fromStringList(m_options.fakeNames);
    // JSON numbers are doubles; the script treats any value above 0 as a limit.
    cfg[QStringLiteral("uploadLimit")] = double(m_options.uploadBytesPerSecond);
    cfg[QStringLiteral("downloadLimit")] = double(m_options.downloadBytesPerSecond);
    cfg[QStringLiteral("caseInsensitive")] = m_options.caseInsensitive;
    cfg[QStringLiteral("closeAfterGreeting")] = m_options.closeAfterGreeting;
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(cfg).toJson()) < 0) {
            m_error = QStringLiteral("cannot write ") + config;
            return false;
        }
    }
    // Counted only once both files are written, so logs are numbered 1 to m_starts; a start that
    // fails writing its files takes no number.
    ++m_starts;
    m_process = std::make_unique<QProcess>();
    // Only standard error goes to the file; standard output stays piped for the READY line.
    m_process->setStandardErrorFile(m_work.filePath(QStringLiteral("server-%1.log").arg(m_starts)));
    m_process->start(QStringLiteral("/usr/bin/python3"), { script, config });
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start /usr/bin/python3: ") + m_process->errorString();
        m_process.reset();
        return false;
    }
    QByteArray output;
    // Output can arrive in pieces, so it is gathered until a full line is there; each wait gives
    // up after 15 s or when the process ends.
    while (!output.contains('\n')) {
        if (!m_process->waitForReadyRead(15000)) {
            m_error = QStringLiteral("the FTP server did not come up");
            stop();
            return false;
        }
        output += m_process->readAllStandardOutput();
    }
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (!line.startsWith("READY ")) {
        m_error = QStringLiteral("unexpected output from the FTP server: ") + QString::fromUtf8(line);
        stop();
        return false;
    }
    // Skips the six characters of "READY ": "READY 40123" gives 40123.
    m_port = line.mid(6).toInt();
    return true;
}

int FtpServer::countInLog(const char* text) const
{
    int count = 0;
    // A missing or unreadable log adds nothing.
    for (int i = 1; i <= m_starts; ++i) {
        QFile file(m_work.filePath(QStringLiteral("server-%1.log").arg(i)));
        if (file.open(QIODevice::ReadOnly))
            count += int(file.readAll().count(text));
    }
    return count;
}

int FtpServer::loginCount() const
{
    // The script logs at INFO level to standard error, so these messages land in each start's own
    // log file.
    return countInLog("logged in.");
}

int FtpServer::downloadsStarted() const
{
    // The script logs this before serving each RETR, so a download is counted even if it then
    // fails.
    return countInLog("download started");
}
