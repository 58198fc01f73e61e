"""Throwaway OpenSSH keys and the allowed_signers file that checks their
signatures, as the release tests and the signing tests make them."""

import subprocess
from pathlib import Path

# The identity and the namespace of a release's signature.
SIGNER = "twigsweep-release"


def make_key(path: Path, kind: str = "ed25519", passphrase: str = "") -> Path:
    subprocess.run(["ssh-keygen", "-q", "-t", kind, "-N", passphrase, "-C", "", "-f", str(path)], check=True)
    return path


def allowed_signers(folder: Path, public_key: Path) -> Path:
    """An allowed_signers file as the repository keeps one, for `public_key`."""
    signers = folder / "allowed_signers"
    kind, key = public_key.read_text().split()[:2]
    signers.write_text(f'{SIGNER} namespaces="{SIGNER}" {kind} {key}\n')
    return signers
