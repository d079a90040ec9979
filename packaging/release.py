#!/usr/bin/env python3
"""What scripts/release writes into dist/ besides the programs, and the check of it all.

  release.py zip ARCHIVE EPOCH FILE...
      A zip archive that is the same bytes for the same files: entries sorted by name, every time
      stamp EPOCH (the commit's time), one mode (rw-r--r--), no owner or extra field.
  release.py manifests DIST VERSION URL HOMEPAGE
      The winget, Scoop and Chocolatey manifests of DIST's archive, from the templates beside this
      script, with the archive's URL and SHA-256.
  release.py check DIST VERSION
      Checks what dist/ holds: its files, the archive's entries, SHA256SUMS's form, and each
      manifest against its format's schema (packaging/schemas: JSON Schema for winget and Scoop,
      XML Schema through xmllint for Chocolatey's .nuspec) and against the archive (name, URL,
      checksum, the files it names). Prints each problem; exits with 1 when there is one.

Debian's python3 with python3-yaml and python3-jsonschema (scripts/setup installs them).
"""
import hashlib
import json
import os
import re
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMAS = os.path.join(HERE, "schemas")
PROGRAMS = ["Korvald.exe", "korvaldc.exe"]
ARCHIVE_ENTRIES = sorted(["CHANGELOG.md", "Korvald.exe", "LICENSE", "README.md", "korvaldc.exe"])
ENTRY_MODE = 0o100644
NUSPEC_NAMESPACE = "{http://schemas.microsoft.com/packaging/2015/06/nuspec.xsd}"
# Each template's place under packaging/ and under dist/.
TEMPLATES = [
    "winget/Korvald.Korvald.yaml",
    "winget/Korvald.Korvald.installer.yaml",
    "winget/Korvald.Korvald.locale.en-US.yaml",
    "scoop/korvald.json",
    "chocolatey/korvald.nuspec",
    "chocolatey/tools/chocolateyinstall.ps1",
]
# A template kept under packaging/ by another name than the file it makes: the
# Chocolatey package's is plain XML until its values are filled in, and only
# the filled one takes the extension `choco pack` looks for.
TEMPLATE_SOURCES = {"chocolatey/korvald.nuspec": "chocolatey/korvald.package.xml"}


def archive_name(version):
    return "korvald-%s-win64.zip" % version


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def make_zip(archive, epoch, files):
    names = [os.path.basename(path) for path in files]
    if len(set(names)) != len(names):
        sys.exit("release.py: two files of one name in the archive")
    stamp = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(archive, "w") as output:
        for name, path in sorted(zip(names, files)):
            entry = zipfile.ZipInfo(name, date_time=stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            # A plain file, readable by all, whoever packed it: no owner, no
            # packer's umask.
            entry.create_system = 3
            entry.external_attr = ENTRY_MODE << 16
            with open(path, "rb") as stream:
                output.writestr(entry, stream.read(), compresslevel=9)


def write_manifests(dist, version, url, homepage):
    archive = os.path.join(dist, archive_name(version))
    digest = sha256(archive)
    with zipfile.ZipFile(archive) as opened:
        year, month, day = opened.infolist()[0].date_time[:3]
    values = {
        "@VERSION@": version,
        "@URL@": url,
        "@HOMEPAGE@": homepage,
        "@SHA256@": digest,
        "@SHA256_UPPER@": digest.upper(),
        "@RELEASE_DATE@": "%04d-%02d-%02d" % (year, month, day),
    }
    for template in TEMPLATES:
        with open(os.path.join(HERE, TEMPLATE_SOURCES.get(template, template)), encoding="utf-8") as stream:
            text = stream.read()
        for key, value in values.items():
            text = text.replace(key, value)
        left = re.findall(r"@[A-Z0-9_]+@", text)
        if left:
            sys.exit("release.py: %s keeps %s" % (template, ", ".join(left)))
        target = os.path.join(dist, template)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8", newline="\n") as stream:
            stream.write(text)


class Check:
    def __init__(self, dist, version):
        self.dist = dist
        self.version = version
        self.problems = []
        self.archive = archive_name(version)
        self.digest = None
        self.entries = []

    def fail(self, where, what):
        self.problems.append("%s: %s" % (where, what))

    def path(self, *parts):
        return os.path.join(self.dist, *parts)

    def files(self):
        expected = sorted([self.archive, "SHA256SUMS"] + PROGRAMS + TEMPLATES)
        found = []
        for folder, _, names in os.walk(self.dist):
            for name in names:
                found.append(os.path.relpath(os.path.join(folder, name), self.dist).replace(os.sep, "/"))
        if sorted(found) != expected:
            self.fail("dist", "holds %s; expected %s" % (sorted(found), expected))

    def archive_entries(self):
        path = self.path(self.archive)
        if not os.path.isfile(path):
            self.fail(self.archive, "missing")
            return
        self.digest = sha256(path)
        with zipfile.ZipFile(path) as opened:
            infos = opened.infolist()
            self.entries = [info.filename for info in infos]
            if self.entries != ARCHIVE_ENTRIES:
                self.fail(self.archive, "holds %s; expected, in this order, %s" % (self.entries, ARCHIVE_ENTRIES))
            if len(set(info.date_time for info in infos)) != 1:
                self.fail(self.archive, "its entries' time stamps differ")
            for info in infos:
                if info.extra or info.create_system != 3 or info.external_attr != ENTRY_MODE << 16:
                    self.fail(self.archive, "%s carries an owner, a packer's mode or an extra field" % info.filename)
            for program in PROGRAMS:
                if program in self.entries and os.path.isfile(self.path(program)):
                    with open(self.path(program), "rb") as stream:
                        if opened.read(program) != stream.read():
                            self.fail(self.archive, "its %s differs from dist/%s" % (program, program))
            if "CHANGELOG.md" in self.entries:
                changelog = opened.read("CHANGELOG.md").decode("utf-8")
                if not re.search(r"^## \[?%s\]?( |$)" % re.escape(self.version), changelog, re.M):
                    self.fail(self.archive, "CHANGELOG.md has no entry for %s" % self.version)

    def sums(self):
        try:
            with open(self.path("SHA256SUMS"), encoding="ascii") as stream:
                lines = stream.read().splitlines()
        except (OSError, UnicodeDecodeError) as error:
            self.fail("SHA256SUMS", str(error))
            return
        names = []
        for line in lines:
            match = re.fullmatch(r"([0-9a-f]{64})  (\S+)", line)
            if not match:
                self.fail("SHA256SUMS", "a line not in sha256sum's form: %r" % line)
                continue
            names.append(match.group(2))
            if os.path.isfile(self.path(match.group(2))) and sha256(self.path(match.group(2))) != match.group(1):
                self.fail("SHA256SUMS", "the sum of %s is not the file's" % match.group(2))
        if sorted(names) != sorted([self.archive] + PROGRAMS):
            self.fail("SHA256SUMS", "names %s" % names)

    def schema_errors(self, document, schema_name):
        import jsonschema

        with open(os.path.join(SCHEMAS, schema_name), encoding="utf-8") as stream:
            schema = json.load(stream)
        resolver = jsonschema.RefResolver(base_uri="file://%s/" % SCHEMAS, referrer=schema)
        validator = jsonschema.Draft7Validator(
            schema, resolver=resolver, format_checker=jsonschema.Draft7Validator.FORMAT_CHECKER
        )
        return [
            "%s: %s" % ("/".join(str(part) for part in error.absolute_path) or "(top)", error.message)
            for error in validator.iter_errors(document)
        ]

    def url_and_hash(self, where, url, digest):
        if not url.endswith("/" + self.archive):
            self.fail(where, "the URL %s does not name %s" % (url, self.archive))
        if self.digest and digest.lower() != self.digest:
            self.fail(where, "the checksum %s is not the archive's (%s)" % (digest, self.digest))

    def in_archive(self, where, name):
        if name not in self.entries:
            self.fail(where, "names %s, which the archive does not hold" % name)

    def winget(self):
        import yaml

        # Dates stay text, as winget reads them.
        class Loader(yaml.SafeLoader):
            pass

        Loader.yaml_implicit_resolvers = {
            first: [(tag, regexp) for tag, regexp in resolvers if tag != "tag:yaml.org,2002:timestamp"]
            for first, resolvers in yaml.SafeLoader.yaml_implicit_resolvers.items()
        }
        manifests = {}
        folder = self.path("winget")
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            where = "winget/" + name
            try:
                with open(os.path.join(folder, name), encoding="utf-8") as stream:
                    document = yaml.load(stream, Loader=Loader)
            except (OSError, yaml.YAMLError) as error:
                self.fail(where, "not YAML: %s" % error)
                continue
            kind = document.get("ManifestType") if isinstance(document, dict) else None
            if kind not in ("version", "installer", "defaultLocale") or kind in manifests:
                self.fail(where, "ManifestType %r: one each of version, installer, defaultLocale" % kind)
                continue
            for error in self.schema_errors(document, "winget-%s.schema.json" % kind):
                self.fail(where, error)
            manifests[kind] = (name, document)
        if sorted(manifests) != ["defaultLocale", "installer", "version"]:
            self.fail("winget", "the three-file form needs a version, an installer and a defaultLocale manifest")
            return
        identifier = manifests["version"][1].get("PackageIdentifier")
        locale = manifests["version"][1].get("DefaultLocale")
        names = {"version": "%s.yaml", "installer": "%s.installer.yaml", "defaultLocale": "%s.locale." + str(locale) + ".yaml"}
        for kind, (name, document) in manifests.items():
            where = "winget/" + name
            if name != names[kind] % identifier:
                self.fail(where, "a %s manifest of %s is named %s" % (kind, identifier, names[kind] % identifier))
            if document.get("PackageIdentifier") != identifier:
                self.fail(where, "PackageIdentifier is not %s" % identifier)
            if document.get("PackageVersion") != self.version:
                self.fail(where, "PackageVersion %r is not %s" % (document.get("PackageVersion"), self.version))
        if manifests["defaultLocale"][1].get("PackageLocale") != locale:
            self.fail("winget", "the default locale manifest is not of DefaultLocale %s" % locale)
        installer = manifests["installer"][1]
        where = "winget/" + manifests["installer"][0]
        for entry in installer.get("Installers", []):
            self.url_and_hash(where, str(entry.get("InstallerUrl", "")), str(entry.get("InstallerSha256", "")))
        aliases = []
        for nested in installer.get("NestedInstallerFiles", []):
            self.in_archive(where, nested.get("RelativeFilePath"))
            aliases.append(nested.get("PortableCommandAlias"))
        if len(set(aliases)) != len(aliases):
            self.fail(where, "two portable programs under one command alias")

    def scoop(self):
        where = "scoop/korvald.json"
        try:
            with open(self.path("scoop", "korvald.json"), encoding="utf-8") as stream:
                document = json.load(stream)
        except (OSError, ValueError) as error:
            self.fail(where, "not JSON: %s" % error)
            return
        for error in self.schema_errors(document, "scoop.schema.json"):
            self.fail(where, error)
        if not isinstance(document, dict):
            return
        if document.get("version") != self.version:
            self.fail(where, "version %r is not %s" % (document.get("version"), self.version))
        self.url_and_hash(where, str(document.get("url", "")), str(document.get("hash", "")).split(":")[-1])
        binaries = document.get("bin", [])
        for name in [binaries] if isinstance(binaries, str) else binaries:
            self.in_archive(where, name if isinstance(name, str) else name[0])
        for shortcut in document.get("shortcuts", []):
            self.in_archive(where, shortcut[0])

    def chocolatey(self):
        where = "chocolatey/korvald.nuspec"
        nuspec = self.path("chocolatey", "korvald.nuspec")
        run = subprocess.run(
            ["xmllint", "--noout", "--schema", os.path.join(SCHEMAS, "chocolatey-package.xsd"), nuspec],
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            universal_newlines=True,
        )
        if run.returncode != 0:
            for line in run.stdout.splitlines():
                if not line.endswith("validates"):
                    self.fail(where, line)
            return
        metadata = ElementTree.parse(nuspec).getroot().find(NUSPEC_NAMESPACE + "metadata")
        if metadata.findtext(NUSPEC_NAMESPACE + "version") != self.version:
            self.fail(where, "version is not %s" % self.version)
        where = "chocolatey/tools/chocolateyinstall.ps1"
        try:
            with open(self.path("chocolatey", "tools", "chocolateyinstall.ps1"), encoding="utf-8") as stream:
                script = stream.read()
        except OSError as error:
            self.fail(where, str(error))
            return
        arguments = dict(re.findall(r"^\s*(\w+)\s*=\s*'([^']*)'\s*$", script, re.M))
        if not re.search(r"^Install-ChocolateyZipPackage @packageArgs$", script, re.M):
            self.fail(where, "does not install the archive with Install-ChocolateyZipPackage @packageArgs")
        if arguments.get("checksumType64") != "sha256":
            self.fail(where, "checksumType64 is not sha256")
        if not re.fullmatch(r"[0-9a-fA-F]{64}", arguments.get("checksum64", "")):
            self.fail(where, "checksum64 is no SHA-256")
        self.url_and_hash(where, arguments.get("url64bit", ""), arguments.get("checksum64", ""))
        if script.count("{") != script.count("}") or script.count("(") != script.count(")"):
            self.fail(where, "unbalanced braces or parentheses")

    def run(self):
        self.files()
        self.archive_entries()
        self.sums()
        self.winget()
        self.scoop()
        self.chocolatey()
        for template in TEMPLATES:
            path = self.path(template)
            if os.path.isfile(path):
                with open(path, encoding="utf-8") as stream:
                    left = re.findall(r"@[A-Z0-9_]+@", stream.read())
                if left:
                    self.fail(template, "keeps %s" % ", ".join(left))
        for problem in self.problems:
            print("release check: " + problem)
        return 1 if self.problems else 0


def main(arguments):
    if len(arguments) >= 3 and arguments[0] == "zip":
        make_zip(arguments[1], int(arguments[2]), arguments[3:])
        return 0
    if len(arguments) == 5 and arguments[0] == "manifests":
        write_manifests(*arguments[1:])
        return 0
    if len(arguments) == 3 and arguments[0] == "check":
        return Check(arguments[1], arguments[2]).run()
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
