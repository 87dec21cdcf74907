// The small line icons of the files area.
const box = { width: 14, height: 14, viewBox: '0 0 16 16', 'aria-hidden': true } as const;
const line = { fill: 'none', stroke: 'currentColor', strokeWidth: 1.3, strokeLinecap: 'round', strokeLinejoin: 'round' } as const;

export const ChevronIcon = ({ open }: { open: boolean }) => (
  <svg {...box} className="icon icon-chevron" style={{ transform: open ? 'rotate(90deg)' : undefined }}>
    <path {...line} d="M6 4l4 4-4 4" />
  </svg>
);
export const FolderIcon = ({ open }: { open: boolean }) => (
  <svg {...box} className="icon icon-folder">
    {open ? <path {...line} d="M1.5 4h4.2l1.4 1.5h6.4v1.5H4.2L2 12.5zM2 12.5h10.8l2-5.5" /> : <path {...line} d="M1.5 3.5h4.2l1.4 1.5h7.4v7.5a1 1 0 0 1-1 1h-11a1 1 0 0 1-1-1z" />}
  </svg>
);
export const FileIcon = () => (
  <svg {...box} className="icon icon-file">
    <path {...line} d="M4 1.5h5l3.5 3.5v9.5H4zM9 1.5V5h3.5" />
  </svg>
);
export const PersonIcon = () => (
  <svg {...box} className="icon icon-person">
    <circle {...line} cx="8" cy="5.5" r="2.5" />
    <path {...line} d="M3 14c.6-2.8 2.6-4.2 5-4.2s4.4 1.4 5 4.2" />
  </svg>
);
export const AgentIcon = () => (
  <svg {...box} className="icon icon-agent">
    <rect {...line} x="3" y="5" width="10" height="8" rx="2" />
    <path {...line} d="M8 2.5V5M6 9h.01M10 9h.01" />
  </svg>
);
export const PlusChatIcon = () => (
  <svg {...box} className="icon icon-add-chat">
    <path {...line} d="M8 4v8M4 8h8" />
  </svg>
);
export const SearchIcon = () => (
  <svg {...box} className="icon icon-search">
    <circle {...line} cx="7" cy="7" r="4.5" />
    <path {...line} d="M10.5 10.5L14 14" />
  </svg>
);
export const EyeIcon = ({ off }: { off: boolean }) => (
  <svg {...box} className="icon icon-eye">
    <path {...line} d="M1.5 8s2.4-4.5 6.5-4.5S14.5 8 14.5 8 12.1 12.5 8 12.5 1.5 8 1.5 8z" />
    <circle {...line} cx="8" cy="8" r="2" />
    {off && <path {...line} d="M2.5 13.5l11-11" />}
  </svg>
);
export const UndoIcon = () => (
  <svg {...box} className="icon icon-undo">
    <path {...line} d="M5 6H10a3.5 3.5 0 0 1 0 7H6M5 6l2.5-2.5M5 6l2.5 2.5" />
  </svg>
);
export const CloseIcon = () => (
  <svg {...box} className="icon icon-close">
    <path {...line} d="M4 4l8 8M12 4l-8 8" />
  </svg>
);
export const CheckIcon = () => (
  <svg {...box} className="icon icon-check">
    <path {...line} d="M3 8.5l3 3 7-7" />
  </svg>
);
export const WarnIcon = () => (
  <svg {...box} className="icon icon-warn">
    <path {...line} d="M8 2l6.5 12h-13zM8 6.5v3.5M8 12h.01" />
  </svg>
);
export const LockIcon = () => (
  <svg {...box} className="icon icon-lock">
    <rect {...line} x="3.5" y="7" width="9" height="6.5" rx="1" />
    <path {...line} d="M5.5 7V5a2.5 2.5 0 0 1 5 0v2" />
  </svg>
);
